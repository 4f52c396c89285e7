"""A small HTTPS file server for the updater's test: serves a folder on 127.0.0.1 at a free port
(printed on the first line), with the test's own certificate. Some names make it hostile:
update documents whose name starts with "error" answer 500, "trickle" ones send one byte every
half second without end, "endless" ones send bytes without end; files below a folder whose name
starts with "slow-" arrive at 8 kB a second."""
import http.server
import ssl
import sys
import time

root, certificate, key = sys.argv[1:4]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def hostile(self, body):
        if self.path.startswith("/download/update/error"):
            self.send_error(500)
            return True
        for kind, piece, pause in (("trickle", b"<", 0.5), ("endless", b"<u>" * 20000, 0), ("stall", b"", 0.5)):
            if self.path.startswith("/download/update/" + kind):
                self.send_response(200)
                self.send_header("Content-Length", str(10 ** 10))
                self.end_headers()
                try:
                    while body:
                        self.wfile.write(piece)
                        self.wfile.flush()
                        time.sleep(pause)
                except OSError:
                    pass
                return True
        return False

    def do_HEAD(self):
        if not self.hostile(False):
            super().do_HEAD()

    def do_GET(self):
        if self.hostile(True):
            return
        if not self.path.startswith("/slow-"):
            return super().do_GET()
        f = self.send_head()
        if f:
            try:
                for chunk in iter(lambda: f.read(800), b""):
                    self.wfile.write(chunk)
                    time.sleep(0.1)
            except OSError:
                pass
            finally:
                f.close()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
