"""A ventrask-server for the pages' checks: started on a free port of 127.0.0.1 on a data
folder, waited for (at most `seconds`), its base address handed to the with block, and
stopped when the block ends, however it ends."""
import contextlib
import socket
import subprocess
import time


@contextlib.contextmanager
def local_server(server, data_dir, seconds=20):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    proc = subprocess.Popen([server, "--dir", data_dir, "--listen", f"127.0.0.1:{port}"],
                            stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
                break
            except OSError:
                time.sleep(0.1)
        yield f"http://127.0.0.1:{port}"
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
