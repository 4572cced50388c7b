#!/usr/bin/env python3
"""Loopback servers for the package tests, on 127.0.0.1 with a free port.

  loopback.py http DIR PORTFILE LOG   serves the files under DIR to GET requests, also
                                      as an HTTP proxy (an absolute URL's path is served),
                                      so an update host's name never reaches a resolver;
                                      appends each requested path to LOG
  loopback.py tcp PORTFILE LOG        accepts connections and closes them at once (a
                                      database server that is down), one LOG line each

The chosen port is written to PORTFILE once the server listens.
"""
import http.server
import os
import socket
import sys
import urllib.parse


def note(log, line):
    with open(log, "a", encoding="utf-8") as f:
        f.write(line + "\n")


def write_port(portfile, port):
    tmp = portfile + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(f"{port}\n")
    os.replace(tmp, portfile)


def serve_http(root, portfile, log):
    root = os.path.realpath(root)

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
            note(log, path)
            file = os.path.realpath(os.path.join(root, path.lstrip("/")))
            if not file.startswith(root + os.sep) or not os.path.isfile(file):
                self.send_error(404)
                return
            with open(file, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    write_port(portfile, server.server_address[1])
    server.serve_forever()


def serve_tcp(portfile, log):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    write_port(portfile, s.getsockname()[1])
    while True:
        conn, _ = s.accept()
        note(log, "connection")
        conn.close()


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "http":
        serve_http(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "tcp":
        serve_tcp(*sys.argv[2:])
    else:
        sys.exit(__doc__)
