#!/usr/bin/env python3
"""Stands between Tidemark and Google (or the Drive emulator) on 127.0.0.1 and writes down every exchange.

Tidemark reaches it through TIDEMARK_GOOGLE_BASE_URL; the proxy sends each request on to the host Google serves that
path from (or to --upstream) and writes one JSON file per exchange into --record: method, path, query, headers,
the body (form and JSON bodies with their secrets blanked; upload bodies by size only), then the status, headers
and body of the answer. Session URIs and redirects are rewritten to come back through the proxy, so the chunks are
recorded too. The authorization page is not proxied: the browser is sent straight to Google's.

Prints "recording proxy listening on http://127.0.0.1:PORT" once it listens; runs until SIGTERM or SIGINT.
"""

import argparse
import http.client
import http.server
import itertools
import json
import re
import signal
import ssl
import sys
import threading
import urllib.parse

GOOGLE_HOSTS = [
    ("/o/oauth2/", "https://accounts.google.com"),
    ("/token", "https://oauth2.googleapis.com"),
    ("/revoke", "https://oauth2.googleapis.com"),
    ("/drive/", "https://www.googleapis.com"),
    ("/upload/", "https://www.googleapis.com"),
]
# Values never written down.
SECRET_NAMES = {"access_token", "refresh_token", "id_token", "code", "client_secret", "code_verifier", "token",
                "upload_id"}
SECRET_HEADERS = {"authorization", "x-guploader-uploadid", "cookie", "set-cookie"}
# Hop-by-hop headers and those the proxy sets itself; without Accept-Encoding the answers come uncompressed, so
# the record can hold them.
DROPPED_HEADERS = {"connection", "keep-alive", "proxy-connection", "transfer-encoding", "te", "trailer", "upgrade",
                   "expect", "host", "content-length", "accept-encoding"}
BLANK = "<redacted>"


def redact_query(query):
    if not query:
        return query
    pairs = urllib.parse.parse_qsl(query, keep_blank_values=True)
    return urllib.parse.urlencode([(k, BLANK if k in SECRET_NAMES else v) for k, v in pairs])


def redact_url(url):
    parts = urllib.parse.urlsplit(url)
    return urllib.parse.urlunsplit(parts._replace(query=redact_query(parts.query)))


def redact_json(value):
    if isinstance(value, dict):
        return {k: (BLANK if k in SECRET_NAMES else redact_json(v)) for k, v in value.items()}
    if isinstance(value, list):
        return [redact_json(v) for v in value]
    return value


def describe_body(body, content_type):
    """What of a body goes into the record: parsed and blanked when it is a form or JSON, else its size."""
    if not body:
        return None
    content_type = (content_type or "").lower()
    try:
        if "json" in content_type:
            return redact_json(json.loads(body))
        if "x-www-form-urlencoded" in content_type:
            return redact_query(body.decode())
        if content_type.startswith("text/"):
            return body.decode(errors="replace")[:20000]
    except ValueError:
        pass
    return {"bytes": len(body)}


def redact_headers(headers):
    result = []
    for name, value in headers:
        if name.lower() in SECRET_HEADERS:
            value = BLANK
        elif name.lower() == "location":
            value = redact_url(value)
        result.append([name, value])
    return result


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.counter = itertools.count(1)
        self.lock = threading.Lock()

    def write(self, method, path, exchange):
        with self.lock:
            number = next(self.counter)
        label = re.sub(r"[^A-Za-z0-9]+", "-", path.strip("/")).strip("-")[:60] or "root"
        with open(f"{self.folder}/{number:04d}-{method}-{label}.json", "w") as out:
            json.dump(exchange, out, indent=2, ensure_ascii=False)
            out.write("\n")


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, and "100 Continue" for clients that wait for it
    upstream = None  # fixed upstream origin, or None for Google's hosts
    recorder = None
    own_origin = None

    def log_message(self, *args):
        pass

    def origin_for(self, path):
        if self.upstream:
            return self.upstream
        for prefix, origin in GOOGLE_HOSTS:
            if path.startswith(prefix):
                return origin
        return None

    def read_body(self):
        """The request body, and whether it arrived whole."""
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = b""
            while True:
                line = self.rfile.readline()
                if not line:
                    return body, False
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return body, True
                piece = self.rfile.read(size)
                body += piece
                self.rfile.readline()
                if len(piece) < size:
                    return body, False
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        return body, len(body) == length

    def answer(self, status, headers, body):
        self.send_response_only(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def forward(self):
        path, _, query = self.path.partition("?")
        exchange = {"request": {"method": self.command, "path": path, "query": redact_query(query),
                                "headers": redact_headers(self.headers.items())}}
        origin = self.origin_for(path)
        if origin is None:
            self.answer(404, [("Content-Type", "text/plain")], b"not a Google path\n")
            return
        if path.startswith("/o/oauth2/") and not self.upstream:
            # The sign-in page is Google's own: the browser goes there directly.
            location = f"{origin}{self.path}"
            exchange["response"] = {"status": 302, "headers": [["Location", redact_url(location)]], "body": None}
            self.recorder.write(self.command, path, exchange)
            self.answer(302, [("Location", location)], b"")
            return
        body, whole = self.read_body()
        exchange["request"]["bodySize"] = len(body)
        exchange["request"]["body"] = describe_body(body, self.headers.get("Content-Type"))
        if not whole:
            exchange["response"] = {"status": 0, "note": "the client hung up before the end of its body"}
            self.recorder.write(self.command, path, exchange)
            self.close_connection = True
            return
        target = urllib.parse.urlsplit(origin)
        if target.scheme == "https":
            connection = http.client.HTTPSConnection(target.netloc, timeout=120,
                                                     context=ssl.create_default_context())
        else:
            connection = http.client.HTTPConnection(target.netloc, timeout=120)
        try:
            connection.putrequest(self.command, self.path, skip_accept_encoding=True)
            for name, value in self.headers.items():
                if name.lower() not in DROPPED_HEADERS:
                    connection.putheader(name, value)
            connection.putheader("Content-Length", str(len(body)))
            connection.endheaders(body)
            response = connection.getresponse()
            answer_body = response.read()
            headers = []
            for name, value in response.getheaders():
                if name.lower() in DROPPED_HEADERS:
                    continue
                if name.lower() == "location" and value.startswith(origin):
                    value = self.own_origin + value[len(origin):]  # session URIs come back through here
                headers.append((name, value))
            status = response.status
        except (OSError, http.client.HTTPException) as error:
            status, headers, answer_body = 502, [("Content-Type", "text/plain")], f"{error}\n".encode()
            exchange["note"] = f"upstream failed: {error}"
        finally:
            connection.close()
        exchange["response"] = {"status": status, "headers": redact_headers(headers),
                                "body": describe_body(answer_body, dict((k.lower(), v) for k, v in headers)
                                                      .get("content-type"))}
        self.recorder.write(self.command, path, exchange)
        try:
            self.answer(status, headers, answer_body)
        except OSError:
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = forward


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--record", required=True, help="folder for the exchanges (must exist)")
    parser.add_argument("--upstream", help="scheme://host:port to send everything to (default: Google's hosts)")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Proxy)
    server.daemon_threads = True
    Proxy.upstream = args.upstream.rstrip("/") if args.upstream else None
    Proxy.recorder = Recorder(args.record)
    Proxy.own_origin = f"http://127.0.0.1:{server.server_address[1]}"
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(f"recording proxy listening on {Proxy.own_origin}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
