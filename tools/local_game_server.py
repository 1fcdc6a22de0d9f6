#!/usr/bin/env python3
"""A game server for local play: HTTPS on 127.0.0.1 with the test certificate, answering the game's four
paths, and the configuration host's interstitial frequency over plain HTTP. Every request is printed by its
path and the names of its fields (never their values: they hold the player's id and its hash).

    tools/local_game_server.py [--port 8443] [--config-port 8080] [--gift N] [--check-body TEXT]...
                               [--report refuse|drop|lose]... [--frequency N]

The game reaches it with a settings file (QX_SETTINGS_FILE or settings.conf in the writable folder) of:

    GameServerURL = https://127.0.0.1:8443
    ConfigHostURL = http://127.0.0.1:8080
    GameServerCAFile = <repository>/tests/fixtures/network/test-ca.pem

With --gift N every event check offers N feathers ("add_wing") until an event report is taken, which
counts them as delivered (printed, with the total counted since start); later checks offer nothing.
--check-body TEXT answers the next event check with TEXT as it stands (HTTP 200), given once per check, in
order, before the gift list again. --report refuse|drop|lose says what the next event report meets, once
per report, in order, before reports are taken again: refuse answers HTTP 500 and drop closes the connection
unanswered, both before the report is taken (the gift is still offered); lose takes it and closes the
connection unanswered (the reply is lost). A gift given later is a restart with a new --gift. For example:

    tools/local_game_server.py --gift 3 --check-body '{"error": "busy"}' --report drop

It listens on 127.0.0.1 only.
"""
import argparse
import collections
import http.server
import json
import os
import socket
import ssl
import threading
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "network")
# A connection that stays silent this long (in its handshake or its request) is dropped.
IDLE_SECONDS = 10
# The game's requests are short forms; a longer body is refused.
MAX_BODY = 1 << 16
# More digits than a body's length ever has (Python refuses to convert a count of thousands of digits).
MAX_LENGTH_DIGITS = 20


class TlsThreadingServer(http.server.ThreadingHTTPServer):
    """Each connection's TLS handshake runs in that connection's own thread: a client that connects and says
    nothing holds up only itself, never the accepting thread."""

    def __init__(self, address, handler, context):
        self.context = context
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        request.settimeout(IDLE_SECONDS)
        try:
            connection = self.context.wrap_socket(request, server_side=True)
        except OSError:
            return
        try:
            self.RequestHandlerClass(connection, client_address, self)
        except OSError:
            pass
        finally:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            connection.close()


def serve(args):
    state = {
        "gift": args.gift,
        "counted": 0,
        "support": {},
        "check_bodies": collections.deque(args.check_body or []),
        "reports": collections.deque(args.report or []),
    }
    lock = threading.Lock()

    class GameHandler(http.server.BaseHTTPRequestHandler):
        timeout = IDLE_SECONDS

        def reply(self, status, body, kind="application/json"):
            data = body.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_POST(self):
            lengths = self.headers.get_all("Content-Length") or ["0"]
            text = (lengths[0] or "0").strip()
            # A length that is not a plain count (negative, signed, anything else) would make the read below
            # take whatever the client sends; one over the cap is refused unread. Two lengths leave the body's
            # end in doubt, and a count of more digits than any real body has is not converted at all.
            if len(lengths) > 1 or len(text) > MAX_LENGTH_DIGITS or not text.isdigit() or not text.isascii():
                self.close_connection = True
                self.reply(400, "bad length", "text/plain")
                return
            length = int(text)
            if length > MAX_BODY:
                self.close_connection = True
                self.reply(413, "too large", "text/plain")
                return
            body = self.rfile.read(length).decode("utf-8", "replace")
            fields = dict(pair.split("=", 1) for pair in body.split("&") if "=" in pair)
            print("POST", self.path.split("?")[0], " ".join(sorted(fields)), flush=True)
            with lock:
                if self.path == "/main/login":
                    user = fields.get("user_id", "")
                    support = state["support"].setdefault(user, "QX-" + uuid.uuid4().hex[:8].upper())
                    self.reply(200, json.dumps({"support_id": support}))
                elif self.path == "/main/check/event":
                    if state["check_bodies"]:
                        self.reply(200, state["check_bodies"].popleft())
                        return
                    events = [{"event": "add_wing", "value": state["gift"]}] if state["gift"] > 0 else []
                    self.reply(200, json.dumps(events))
                elif self.path == "/main/report/event":
                    fate = state["reports"].popleft() if state["reports"] else "take"
                    if fate == "refuse":
                        print("report refused, not taken", flush=True)
                        self.reply(500, json.dumps({"error": "refused"}))
                        return
                    if fate == "drop":
                        print("report dropped, not taken", flush=True)
                        self.close_connection = True
                        return
                    state["counted"] += state["gift"]
                    print("counted %d (%d in all)" % (state["gift"], state["counted"]), flush=True)
                    state["gift"] = 0
                    if fate == "lose":
                        print("reply lost", flush=True)
                        self.close_connection = True
                        return
                    self.reply(200, "{}")
                elif self.path == "/main/report/error":
                    self.reply(200, "{}")
                else:
                    self.reply(404, "not found", "text/plain")

        def log_message(self, *unused):
            pass

    class ConfigHandler(http.server.BaseHTTPRequestHandler):
        timeout = IDLE_SECONDS

        def do_GET(self):
            print("GET", self.path.split("?")[0], flush=True)
            if self.path == "/interstitial_frequency.txt":
                data = ("%d\n" % args.frequency).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
            else:
                data = b"not found"
                self.send_response(404)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *unused):
            pass

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(FIXTURES, "server-cert.pem"), os.path.join(FIXTURES, "server-key.pem"))
    game = TlsThreadingServer(("127.0.0.1", args.port), GameHandler, context)
    config = http.server.ThreadingHTTPServer(("127.0.0.1", args.config_port), ConfigHandler)
    threading.Thread(target=config.serve_forever, daemon=True).start()
    print("game server https://127.0.0.1:%d, configuration host http://127.0.0.1:%d"
          % (args.port, args.config_port), flush=True)
    try:
        game.serve_forever()
    except KeyboardInterrupt:
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8443)
    parser.add_argument("--config-port", type=int, default=8080)
    parser.add_argument("--gift", type=int, default=0)
    parser.add_argument("--check-body", action="append", metavar="TEXT")
    parser.add_argument("--report", action="append", choices=("refuse", "drop", "lose"))
    parser.add_argument("--frequency", type=int, default=3)
    serve(parser.parse_args())


if __name__ == "__main__":
    main()
