#!/usr/bin/env python3
"""A loopback stand-in for an OpenAI-compatible model server, for the server engine's tests.

The first path segment picks how it behaves (http://127.0.0.1:PORT/<case>/v1/...), so one
server plays every case. Every request is appended to the record file as one JSON line
(method, path, headers, body, client port). The port is printed on the first line of stdout.

Usage: fake_model_server.py RECORD_FILE [--tls CERT KEY]
"""
import json
import re
import socket
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

RECORD = sys.argv[1]


def translations_for(body):
    """A compact answer translating every block id of the request's first message."""
    messages = body.get("messages") or [{"content": body.get("prompt", "")}]
    # The instructions' example also says "Input:"; the payload follows the last one.
    payload = messages[0]["content"].split("Input:\n")[-1]
    ids = list(dict.fromkeys(int(i) for i in re.findall(r'"block_id": (\d+)', payload)))
    return json.dumps([{"block_id": i, "translated": "T%d" % i} for i in ids], separators=(",", ":"),
                      ensure_ascii=False)


def chat_chunk(text, finish=None):
    return {"choices": [{"index": 0, "delta": {"content": text}, "finish_reason": finish}]}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        with open(RECORD, "a", encoding="utf-8") as f:
            f.write(json.dumps({"method": self.command, "path": self.path, "headers": dict(self.headers),
                                "body": body, "client_port": self.client_address[1]}) + "\n")

    def do_GET(self):
        self.record(None)
        case = self.path.split("/")[1]
        if self.path.endswith("/models") and case == "ok":
            self.send_json(200, {"object": "list", "data": [{"id": "tiny-a"}, {"id": "tiny-b"}]})
        else:
            self.send_json(404, {"error": {"message": "no such route"}})

    def do_POST(self):
        raw = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        try:
            body = json.loads(raw)
        except ValueError:
            body = {"unreadable": raw.decode("utf-8", "replace")}
        self.record(body)
        case = self.path.split("/")[1]
        getattr(self, "case_" + case, self.case_ok)(body)

    # --- writing helpers
    def send_json(self, status, obj, headers=()):
        data = json.dumps(obj).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def start_stream(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()

    def chunk(self, text):
        data = text.encode()
        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
        self.wfile.flush()

    def event(self, obj):
        self.chunk("data: " + (obj if isinstance(obj, str) else json.dumps(obj, ensure_ascii=False)) + "\n\n")

    def end_stream(self):
        self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()

    def stream_answer(self, answer, pieces=4, finish=True):
        step = max(1, len(answer) // pieces)
        self.event({"choices": [{"index": 0, "delta": {"role": "assistant"}, "finish_reason": None}]})
        for at in range(0, len(answer), step):
            self.event(chat_chunk(answer[at:at + step]))
        if finish:
            self.event({"choices": [{"index": 0, "delta": {}, "finish_reason": "stop"}],
                        "timings": {"prompt_ms": 1.0, "predicted_ms": 2.0}})
            self.event("[DONE]")
            self.end_stream()

    # --- the cases
    def case_ok(self, body):
        self.start_stream()
        self.stream_answer(translations_for(body))

    def case_slow(self, body):
        time.sleep(5)
        self.case_ok(body)

    def case_cut(self, body):
        # Half the answer, then the connection drops without ending the chunked body.
        self.start_stream()
        answer = translations_for(body)
        self.stream_answer(answer[:len(answer) // 2 + 3], pieces=2, finish=False)
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def case_hang(self, body):
        self.start_stream()
        self.event(chat_chunk("["))
        time.sleep(30)

    def case_malformed(self, body):
        self.start_stream()
        self.chunk("data: {not json at all\n\n")
        self.chunk(": a comment line\nevent: odd\n\n")
        self.chunk("data: [1, 2, 3]\n\n")
        self.stream_answer(translations_for(body))

    def case_notjson(self, body):
        data = b"<html><body>502 Bad Gateway</body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def case_long(self, body):
        self.start_stream()
        try:
            while True:
                self.event(chat_chunk("x" * 4000))
        except (BrokenPipeError, ConnectionResetError):
            pass

    def case_prose(self, body):
        self.start_stream()
        self.stream_answer("I am sorry, I cannot translate game text.")

    def status_case(status, message, headers=()):
        def respond(self, body):
            self.send_json(status, {"error": {"message": message, "type": "test"}}, headers)
        return respond

    case_s401 = status_case(401, "Invalid API key provided")
    case_s403 = status_case(403, "Forbidden")
    case_s404 = status_case(404, "The model 'nope' does not exist")
    case_s429 = status_case(429, "Rate limit reached", [("Retry-After", "2")])
    case_s500 = status_case(500, "Internal error")
    case_s503 = status_case(503, "Loading model")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) >= 5 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
