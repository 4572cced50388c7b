#pragma once
// Font names the forms use ("굴림", "맑은 고딕", "arial") resolved to installed fonts.

namespace uikit {

// Maps the forms' font names to installed fonts that carry Korean glyphs, so
// that no Korean text renders as boxes. Safe to call more than once.
void installFontSubstitutes();

} // namespace uikit
