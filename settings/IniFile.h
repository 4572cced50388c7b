#pragma once
// Profile-string reading and writing of one INI file, one key at a time.
// Section and key names match without regard to case; every line that a write
// does not touch keeps its bytes. Text is UTF-8.
#include <QByteArray>
#include <QString>

namespace settings {

class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}

    // The key's value with surrounding white space removed, or defaultValue when
    // the file, the section or the key is missing; cut to bufferSize - 1 bytes
    // (at a character boundary).
    QString readString(const QString& section, const QString& key, const QString& defaultValue,
                       int bufferSize = 255) const;

    // Sets the key: replaces its line in place, or adds it at the end of its
    // section, or adds the section at the end of the file, creating the file.
    // False when the file cannot be written (missing folder, read-only file).
    bool writeString(const QString& section, const QString& key, const QString& value) const;

    const QString& path() const { return path_; }

    // Cuts UTF-8 text to at most maxBytes bytes without splitting a character.
    static QByteArray cutUtf8(const QByteArray& bytes, int maxBytes);

private:
    QString path_;
};

} // namespace settings
