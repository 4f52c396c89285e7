"""A small HTTPS file server for the updater's test: serves a folder on 127.0.0.1 at a free port
(printed on the first line), with the test's own certificate. Update documents whose name starts
with "error" answer 500."""
import http.server
import ssl
import sys

root, certificate, key = sys.argv[1:4]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def send_head(self):
        if self.path.startswith("/download/update/error"):
            self.send_error(500)
            return None
        return super().send_head()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
