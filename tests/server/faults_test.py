#!/usr/bin/python3
"""ventrask-server against clients that break, stall or attack it, over real sockets on
127.0.0.1. After each case the server must still serve a new session and a BrAPI call
correctly, its resident memory must come back to within 10% of what it was before the cases,
and no thread may be left behind.

    faults_test.py SERVER DATA_DIR TOUR CASES

CASES: "faults" (the hostile clients), "load" (sessions beside API clients, for the TSan
build), "stop" (SIGTERM with open sessions and a half-finished
handshake), "behind" (a page that stops reading, then comes back) or "files" (under strace:
what the server opens). Exit 77 when a tool it needs
(python3-websocket, strace) is missing. Needs Debian's python3 for python3-websocket.
VENTRASK_FAULT_SHIM names the test build's fault shim (tests/server/fault_shim.cpp): with it,
"faults" also fails a session's thread and "stop" widens the window between the session door
and the session's start, in servers of their own."""
import json
import os
import re
import resource
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request

try:
    import websocket
except ImportError:
    print("faults_test: python3-websocket is missing (scripts/install-deps installs it)")
    sys.exit(77)

PING = 2  # the servers' --ping-interval: silence or a stalled write ends a session in 2 * PING
LEAVING = 4100  # the page's close when its session is not to be resumed
server_bin, data_dir, tour_file, group = sys.argv[1:5]
problems = []


def fail(text):
    print("FAILED: " + text, flush=True)
    problems.append(text)


class Server:
    """A ventrask-server process on a free port; its stderr lines are kept."""

    def __init__(self, *extra, wrap=(), open_files=None, data=None, env=None, resume=0):
        limit = None
        if open_files:
            limit = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
        self.proc = subprocess.Popen(
            list(wrap) + [server_bin, "--dir", data or data_dir, "--listen", "127.0.0.1:0",
                          "--ping-interval", str(PING), "--resume-timeout", str(resume)] + list(extra),
            stderr=subprocess.PIPE, text=True, preexec_fn=limit, env=env)
        self.lines = []
        self.port = None
        ready = threading.Event()

        def pump():
            for line in self.proc.stderr:
                self.lines.append(line.rstrip("\n"))
                m = re.search(r" at http://127\.0\.0\.1:(\d+)/", line)
                if m:
                    self.port = int(m.group(1))
                    ready.set()
            ready.set()

        threading.Thread(target=pump, daemon=True).start()
        if not ready.wait(30) or self.port is None:
            raise SystemExit("faults_test: the server did not start: %s" % self.lines)
        self.pid = self.proc.pid
        self.url = "ws://127.0.0.1:%d/session" % self.port

    def server_pid(self):
        """The server's own pid (below strace, when it runs under it)."""
        if self.pid != self.proc.pid:
            return self.pid
        children = "/proc/%d/task/%d/children" % (self.proc.pid, self.proc.pid)
        if os.path.exists(children):
            kids = open(children).read().split()
            if kids:
                self.pid = int(kids[0])
        return self.pid

    def log_has(self, pattern, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            if any(re.search(pattern, line) for line in self.lines):
                return True
            time.sleep(0.05)
        return False

    def ended_count(self, reason):
        return sum(1 for line in self.lines if re.search(r"session \d+ ended: " + reason, line))

    def rss_kib(self):
        for line in open("/proc/%d/status" % self.server_pid()):
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
        return 0

    def threads(self):
        return len(os.listdir("/proc/%d/task" % self.server_pid()))

    def http(self, path, method="GET", body=None, headers=None):
        req = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=body,
                                     method=method, headers=headers or {})
        try:
            with urllib.request.urlopen(req, timeout=10) as res:
                return res.status, dict(res.headers), res.read()
        except urllib.error.HTTPError as e:
            return e.code, dict(e.headers), e.read()

    def stop(self):
        if self.proc.poll() is None:
            os.kill(self.server_pid(), signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def tour_messages():
    """The tour's inputs as wire messages, as the page would send them."""
    out = []
    for line in open(tour_file, encoding="utf-8").read().splitlines():
        command, _, arg = line.partition(" ")
        if command == "key":
            out.append({"type": "key", "key": arg if arg == " " else arg.rstrip()})
        elif command == "type":
            out.extend({"type": "key", "key": ch} for ch in arg)
        elif command in ("click", "rclick", "dclick"):
            c, r = (int(v) for v in arg.split())
            out.append({"type": "click", "x": 8 * (c - 1) + 4, "y": 22 + 12 * (r - 1) + 6,
                        "button": 2 if command == "rclick" else 1, "double": command == "dclick"})
    return out


def connect(server, **kw):
    kw.setdefault("timeout", 10)
    return websocket.create_connection(server.url, **kw)


def until_ready(ws, consumed, seconds=20):
    """Reads until a ready with at least consumed: (frames, text messages)."""
    frames, texts = 0, []
    end = time.time() + seconds
    while time.time() < end:
        opcode, data = ws.recv_data()
        if opcode == websocket.ABNF.OPCODE_BINARY:
            frames += 1
        elif opcode == websocket.ABNF.OPCODE_TEXT:
            m = json.loads(data)
            texts.append(m)
            if m.get("type") == "ready" and m["consumed"] >= consumed:
                return frames, texts
        elif opcode == websocket.ABNF.OPCODE_CLOSE:
            raise RuntimeError("the session closed while waiting for ready %d" % consumed)
    raise RuntimeError("no ready %d in %d s" % (consumed, seconds))


def walk(server, n):
    """A session that walks the first n inputs of the tour, each to its ready."""
    ws = connect(server)
    until_ready(ws, 0)
    for k, m in enumerate(tour_messages()[:n]):
        send(ws, m)
        until_ready(ws, k + 1)
    ws.close(status=LEAVING)


def send(ws, message):
    ws.send(json.dumps(message))


def session_works(server):
    """A new session shows its first frame, takes a key and answers with the menu's frame."""
    ws = connect(server)
    try:
        frames, _ = until_ready(ws, 0)
        if frames < 1:
            return "the first frame did not come"
        send(ws, {"type": "key", "key": " "})
        frames, texts = until_ready(ws, 1)
        last = texts[-1]
        if frames < 1 or last.get("type") != "ready" or last.get("consumed") != 1:
            return "the key was not answered with a frame and ready 1: %s" % texts
    finally:
        ws.close(status=LEAVING)
    return None


def brapi_works(server, expected):
    status, headers, body = server.http("/brapi/v2/germplasm?pageSize=3")
    if status != 200:
        return "BrAPI germplasm answered %d" % status
    page = json.loads(body)
    got = (page["metadata"]["pagination"]["totalCount"], [g["germplasmName"] for g in page["result"]["data"]])
    if expected is not None and got != expected:
        return "BrAPI germplasm changed: %s, was %s" % (got, expected)
    return got


class Checker:
    """The state after each case against the state before them all."""

    def __init__(self, server):
        self.server = server
        # Warm up what stays for the process's life (fonts, the snapshot of the lines, the
        # allocator's arenas of a few sessions at once).
        err = session_works(server)
        if err:
            raise SystemExit("faults_test: the first session fails: " + err)
        walkers = [threading.Thread(target=walk, args=(server, 40)) for _ in range(3)]
        for t in walkers:
            t.start()
        for t in walkers:
            t.join(60)
        self.brapi = brapi_works(server, None)
        if isinstance(self.brapi, str):
            raise SystemExit("faults_test: " + self.brapi)
        server.http("/export/lines.csv?name=a")
        # The data services keep a large answer per snapshot: the slow readers' page is kept
        # from here on.
        server.http("/brapi/v2/germplasm?pageSize=10000")
        self.threads = self.settle(lambda: True)
        time.sleep(0.3)
        self.rss = server.rss_kib()
        print("baseline: %d KiB resident, %d threads" % (self.rss, self.threads), flush=True)

    def settle(self, ok, seconds=10):
        """Threads once they stop changing (and ok holds)."""
        end = time.time() + seconds
        last = None
        while time.time() < end:
            now = self.server.threads()
            if now == last and ok():
                return now
            last = now
            time.sleep(0.2)
        return self.server.threads()

    def after(self, case):
        err = session_works(self.server)
        if err:
            fail("%s: then a new session: %s" % (case, err))
        got = brapi_works(self.server, self.brapi)
        if isinstance(got, str):
            fail("%s: then BrAPI: %s" % (case, got))
        limit = self.rss * 1.10
        end = time.time() + 10
        while time.time() < end and (self.server.threads() != self.threads or
                                     self.server.rss_kib() > limit):
            time.sleep(0.1)
        threads, rss = self.server.threads(), self.server.rss_kib()
        if threads != self.threads:
            fail("%s: %d threads, %d before" % (case, threads, self.threads))
        if rss > limit:
            fail("%s: %d KiB resident, %d before (more than 10%% over)" % (case, rss, self.rss))
        print("%-34s ok: %d KiB, %d threads" % (case, rss, threads), flush=True)


def raw_request(port, data, read_seconds=5):
    """Sends bytes on a new connection and returns the status of the answer (0: none)."""
    s = socket.create_connection(("127.0.0.1", port), timeout=read_seconds)
    try:
        try:
            s.sendall(data)
        except OSError:
            pass  # the server may stop reading at its limit; its answer still comes
        answer = b""
        try:
            while b"\r\n" not in answer:
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
        except OSError:
            pass
        m = re.match(rb"HTTP/1\.1 (\d{3})", answer)
        return int(m.group(1)) if m else 0
    finally:
        s.close()


def slowloris(port, results):
    """A request whose headers come one byte a second: when does the server let go?"""
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    start = time.time()
    s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    try:
        for _ in range(40):
            s.sendall(b"X")
            s.settimeout(1.0)
            try:
                if s.recv(1024) == b"":
                    break
            except socket.timeout:
                pass
    except OSError:
        pass
    results.append(time.time() - start)
    s.close()


def raw_answers(port, data, seconds=5):
    """Everything the server sends back for data on a new connection, until it closes."""
    s = socket.create_connection(("127.0.0.1", port), timeout=seconds)
    got = b""
    try:
        s.sendall(data)
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
    except OSError:
        pass
    finally:
        s.close()
    return got


def http_rules(server):
    """Bodies that would run as a second request, Host rules, the absolute form, methods, and
    a page whose name was pointed at this server (DNS rebinding)."""
    port = server.port
    second = b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
    for coding, want in ((b"gzip", 400), (b"chunked, gzip", 400), (b"gzip, chunked", 501),
                         (b"identity", 501)):
        got = raw_answers(port, b"POST /brapi/v2/germplasm HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                b"Transfer-Encoding: " + coding + b"\r\n\r\n" + second)
        statuses = re.findall(rb"(?:^|\n)HTTP/1\.1 (\d{3})", got)
        if statuses != [str(want).encode()]:
            fail("Transfer-Encoding: %s: answers %s, not one %d" % (coding.decode(), statuses, want))
    evil = "evil.example:%d" % port
    cases = [
        (b"GET /healthz HTTP/1.1\r\n\r\n", 400),
        (b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: 127.0.0.1\r\n\r\n", 400),
        (("GET http://127.0.0.1:%d/healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
          % port).encode(), 200),
        (b"TRACE /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 405),
        (("GET /brapi/v2/germplasm HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n"
          % evil).encode(), 421),
        (("GET /session HTTP/1.1\r\nHost: %s\r\nOrigin: http://%s\r\nUpgrade: websocket\r\n"
          "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n" % (evil, evil)).encode(), 421),
    ]
    for data, want in cases:
        got = raw_answers(port, data)
        m = re.match(rb"HTTP/1\.1 (\d{3})", got)
        status = int(m.group(1)) if m else 0
        if status != want:
            fail("%r: %d, not %d" % (data.split(b"\r\n")[0], status, want))
        if want == 405 and b"\r\nAllow: GET, HEAD\r\n" not in got:
            fail("405 without Allow: %r" % got[:200])


def slow_readers(server, n):
    """n connections that each ask for a 10,000-line page and never read: the answers waiting
    stay within the write budget, and the health check still answers."""
    before = server.rss_kib()
    socks = []
    for i in range(n):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.connect(("127.0.0.1", server.port))
        s.sendall(b"GET /brapi/v2/germplasm?pageSize=10000 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        socks.append(s)
    peak = before
    end = time.time() + 3
    while time.time() < end:
        peak = max(peak, server.rss_kib())
        time.sleep(0.1)
    status, _, _ = server.http("/healthz")
    if status != 200:
        fail("%d slow readers: the health check answered %d" % (n, status))
    for s in socks:
        s.close()
    grown = (peak - before) // 1024
    if grown > 256:
        fail("%d slow readers: %d MB more resident" % (n, grown))
    print("%d slow readers: at most %d MB more resident" % (n, grown), flush=True)


def out_of_descriptors():
    """A server at its open-file limit (more idle connections than descriptors): the accept
    loop waits instead of spinning, frees the oldest idle connection, and the health check
    and a new session answer."""
    server = Server("--max-connections", "100000", open_files=96)
    held = []
    try:
        for _ in range(120):
            try:
                held.append(socket.create_connection(("127.0.0.1", server.port), timeout=2))
            except OSError:
                break
        time.sleep(0.5)
        stat = lambda: sum(int(v) for v in open("/proc/%d/stat" % server.pid).read().split(")")[1].split()[11:13])
        cpu = stat()
        time.sleep(1.0)
        spent = (stat() - cpu) / os.sysconf("SC_CLK_TCK")
        if spent > 0.5:
            fail("out of descriptors: the server used %.2f s of CPU in 1 s" % spent)
        try:
            status, _, _ = server.http("/healthz")
        except OSError as e:
            status = str(e)
        if status != 200:
            fail("out of descriptors: the health check: %s" % status)
        for s in held:
            s.close()
        held = []
        err = session_works(server)
        if err:
            fail("out of descriptors, then a new session: " + err)
        print("out of descriptors: %.2f s of CPU in 1 s, the health check answered" % spent, flush=True)
    finally:
        for s in held:
            s.close()
        server.stop()


def data_under_change():
    """kincs.csv rewritten in place (as cp does), truncated to half and emptied while four
    clients read: every answer is a whole snapshot (the full file's count or the half's) or a
    503; an empty file is 503 with its reason, a short one carries a WARNING."""
    import shutil
    import tempfile
    folder = tempfile.mkdtemp(prefix="ventrask-data-")
    try:
        for name in ("kincs.csv", "glu.txt"):
            shutil.copy(os.path.join(data_dir, name), folder)
        csv = os.path.join(folder, "kincs.csv")
        full = open(csv, "rb").read()
        lines = full.split(b"\n")
        half = b"\n".join(lines[:len(lines) // 2]) + b"\n"

        def rewrite(content):
            with open(csv, "r+b") as f:  # in place: the same inode, as cp writes
                f.truncate(0)
                for at in range(0, len(content), 65536):
                    f.write(content[at:at + 65536])
                    f.flush()

        server = Server(data=folder)

        def page():
            status, _, body = server.http("/brapi/v2/germplasm?pageSize=3")
            if status != 200:
                return status, None, body
            meta = json.loads(body)["metadata"]
            return status, meta["pagination"]["totalCount"], meta["status"]

        def settled(want_status, seconds=5):
            end = time.time() + seconds
            got = page()
            while got[0] != want_status and time.time() < end:
                time.sleep(0.1)
                got = page()
            return got

        try:
            _, full_count, _ = settled(200)
            rewrite(half)
            time.sleep(0.8)
            _, half_count, status = page()
            if not status or status[0].get("messageType") != "WARNING":
                fail("a half file: no WARNING in metadata.status: %s" % status)
            rewrite(b"")
            got = settled(503)
            if got[0] != 503 or b"no records" not in got[2]:
                fail("an empty kincs.csv: %s %r, not 503 with the reason" % (got[0], got[2][:100]))
            answers = []
            stop = threading.Event()

            def reader():
                while not stop.is_set():
                    status, count, _ = page()
                    answers.append((status, count))

            readers = [threading.Thread(target=reader) for _ in range(4)]
            for t in readers:
                t.start()
            for content in (full, half, full, b"", full, half, full):
                rewrite(content)
                time.sleep(0.4)
            stop.set()
            for t in readers:
                t.join(30)
            wrong = [a for a in answers if a[0] != 503 and (a[0] != 200 or a[1] not in (full_count, half_count))]
            if wrong or not answers:
                fail("data rewritten under readers: %d of %d answers neither whole nor 503: %s"
                     % (len(wrong), len(answers), wrong[:5]))
            if settled(200)[1] != full_count:
                fail("data rewritten under readers: the full file is not served again")
            print("data rewritten under readers: %d answers, each whole (%d or %d lines) or 503 (%d)"
                  % (len(answers), full_count, half_count, sum(1 for a in answers if a[0] == 503)),
                  flush=True)
            if not server.log_has("kincs.csv holds %d records, fewer than" % (len(lines) // 2), 1):
                fail("a half file: no log line about its records")
        finally:
            server.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def shimmed_server(variable, *extra):
    """A server with the fault shim preloaded, and the file that switches its fault on (not
    there yet); none when there is no shim, or the server is a sanitizer build."""
    shim = os.environ.get("VENTRASK_FAULT_SHIM", "")
    if not shim or not os.path.exists(shim):
        print("no fault shim (VENTRASK_FAULT_SHIM): its cases are skipped", flush=True)
        return None, None
    linked = subprocess.run(["ldd", server_bin], capture_output=True, text=True).stdout
    if "libasan" in linked or "libtsan" in linked:
        print("a sanitizer build: the fault shim's cases are skipped", flush=True)
        return None, None
    switch = "/tmp/ventrask-fault-%d-%s" % (os.getpid(), variable)
    if os.path.exists(switch):
        os.remove(switch)
    env = dict(os.environ, LD_PRELOAD=shim)
    env[variable] = switch
    return Server(*extra, env=env), switch


def read_to_close(ws):
    """The text messages and the close code until the server closes ws."""
    texts, code = [], None
    try:
        while True:
            op, data = ws.recv_data(control_frame=True)
            if op == websocket.ABNF.OPCODE_TEXT:
                texts.append(json.loads(data))
            elif op == websocket.ABNF.OPCODE_CLOSE:
                code = struct.unpack("!H", data[:2])[0] if len(data) >= 2 else None
                break
    except (websocket.WebSocketConnectionClosedException, OSError):
        pass
    return texts, code


def thread_failure():
    """A session whose program thread cannot be created (pthread_create fails with EAGAIN, as
    at a thread limit) is refused with close 4002 and one log line; a session already open goes
    on, and once threads can be made again the health check and a new session work, with the
    threads and memory as before."""
    server, switch = shimmed_server("VENTRASK_FAIL_THREADS")
    if not server:
        return
    try:
        err = session_works(server)
        if err:
            fail("thread failure: before it: " + err)
        time.sleep(0.3)
        threads, rss = server.threads(), server.rss_kib()
        going = connect(server)
        until_ready(going, 0)
        open(switch, "w").close()
        refused = connect(server)
        texts, code = read_to_close(refused)
        refused.close()
        if code != 4002 or not any(t.get("type") == "error" for t in texts):
            fail("thread failure: the page got %s and close %s, not an error and 4002" % (texts, code))
        if not server.log_has(r"refused for .*: its program cannot start", 5):
            fail("thread failure: no log line")
        send(going, {"type": "key", "key": " "})
        until_ready(going, 1)
        os.remove(switch)
        status, _, _ = server.http("/healthz")
        if status != 200:
            fail("thread failure: then the health check answered %d" % status)
        err = session_works(server)
        if err:
            fail("thread failure: then a new session: " + err)
        going.close()
        end = time.time() + 10
        while time.time() < end and server.threads() != threads:
            time.sleep(0.1)
        if server.threads() != threads or server.rss_kib() > rss * 1.10:
            fail("thread failure: %d threads and %d KiB, %d and %d before"
                 % (server.threads(), server.rss_kib(), threads, rss))
        print("thread failure: close %s, the other session went on, %d threads after" %
              (code, server.threads()), flush=True)
    finally:
        if os.path.exists(switch):
            os.remove(switch)
        server.stop()
    if server.proc.returncode != 0:
        fail("thread failure: the server exited with %s" % server.proc.returncode)


def slot_race():
    """SIGTERM while an upgrade is held between the session door (its slot taken) and the
    session's start (its token drawn, made slow by the shim): the slot given back late wakes
    stop(), which ends at once rather than at its deadline."""
    server, switch = shimmed_server("VENTRASK_SLOW_RANDOM")
    if not server:
        return
    try:
        open(switch, "w").close()
        caught = threading.Thread(target=lambda: read_to_close_quietly(server))
        caught.start()
        time.sleep(0.3)
        start = time.time()
        server.proc.send_signal(signal.SIGTERM)
        try:
            server.proc.wait(5)
        except subprocess.TimeoutExpired:
            fail("the slot race: the server still runs after 5 s")
        took = time.time() - start
        caught.join(10)
        if server.proc.returncode != 0 or took > 2.0:
            fail("the slot race: exit %s after %.2f s" % (server.proc.returncode, took))
        if any("did not all end in time" in line for line in server.lines):
            fail("the slot race: stop() waited for its deadline: %s" % server.lines[-5:])
        else:
            print("the slot race: exit %s after %.2f s, stop() woken by the late give-back"
                  % (server.proc.returncode, took), flush=True)
    finally:
        if os.path.exists(switch):
            os.remove(switch)
        server.stop()


def read_to_close_quietly(server):
    try:
        read_to_close(connect(server))
    except Exception:  # noqa: BLE001 - the server stops under it: any ending will do
        pass


def address_caps():
    """Sessions of one client (told by a trusted proxy): detached ones count against its cap
    of 2, and a new one past the cap ends its oldest detached session instead of being refused;
    with two attached, a third is refused. An address that presents more than a few unknown
    tokens gets 429 for a while, however real its next token, and so does its plain /session
    probe that carries a token (426 before); another address is not held."""
    server = Server("--trusted-proxy", "127.0.0.1", "--max-sessions-per-address", "2", resume=60)
    me = ["X-Forwarded-For: 203.0.113.7"]

    def opened(header, token=""):
        ws = websocket.create_connection(server.url + ("?token=" + token if token else ""),
                                         timeout=10, header=header)
        _, texts = until_ready(ws, 0)
        return ws, next(t["token"] for t in texts if t.get("type") == "session")

    def refused(header, token=""):
        try:
            opened(header, token)[0].close()
            return 101
        except websocket.WebSocketBadStatusException as e:
            return e.status_code

    try:
        for _ in range(2):
            ws, _ = opened(me)
            ws.close()  # a reload: the session is detached, waiting for its page
        if not server.log_has(r"session 2 detached", 5):
            fail("address caps: the sessions were not detached")
        held = [opened(me) for _ in range(2)]
        made_room = lambda: sum(1 for line in server.lines if "ended to make room" in line)
        end = time.time() + 5
        while time.time() < end and made_room() < 2:
            time.sleep(0.05)
        if made_room() != 2:
            fail("address caps: %d detached sessions ended to make room, not 2" % made_room())
        status = refused(me)
        if status != 503:
            fail("address caps: a third attached session got %s, not 503" % status)
        # The plain probe the page sends when its socket is refused: 426 while the address
        # may present tokens, and 429 (as its upgrade) once it may not, with or without a
        # token looked up; without a token it stays 426.
        probe = lambda token="", header=me: server.http(
            "/session" + ("?token=" + token if token else ""),
            headers=dict(h.split(": ", 1) for h in header))
        before = probe("%032x" % 99)[0]
        if before != 426:
            fail("address caps: the probe with a token before the bound got %s" % before)
        statuses = [refused(me, "%032x" % n) for n in range(12)]
        if statuses[0] != 503 or statuses[-1] != 429:
            fail("address caps: made-up tokens got %s" % statuses)
        probed = [probe("%032x" % 99), probe(held[0][1]), probe(),
                  probe("%032x" % 99, ["X-Forwarded-For: 198.51.100.20"])]
        if [p[0] for p in probed] != [429, 429, 426, 426] or probed[0][1].get("Retry-After") != "10":
            fail("address caps: the probes past the bound got %s" % [(p[0], p[1].get("Retry-After"))
                                                                    for p in probed])
        if refused(me, held[0][1]) != 429:
            fail("address caps: past the unknown tokens a real token was looked up")
        ws, token = opened(["X-Forwarded-For: 198.51.100.20"], held[0][1])
        if token != held[0][1]:
            fail("address caps: another address's resume got another session")
        ws.close(status=4100)
        for w, _ in held:
            w.close(status=4100)
        print("address caps: detached sessions counted, %d ended to make room; unknown tokens %s"
              % (made_room(), statuses), flush=True)
    finally:
        server.stop()


def cpu_seconds(pid):
    """The process's user and system time so far (utime + stime of /proc/PID/stat)."""
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def connect_when_free(server, seconds=10):
    """A new session once a slot is free (a session just closed gives its slot back soon)."""
    end = time.time() + seconds
    while True:
        try:
            return connect(server)
        except websocket.WebSocketBadStatusException as e:
            if e.status_code != 503 or time.time() > end:
                raise
            time.sleep(0.05)


class PageReader:
    """Reads a session's messages in the background, as a page does, so that the server's
    writes never stall: keeps the last scale message and the readies."""

    def __init__(self, ws):
        self.ws = ws
        self.scale = None
        self.scales = 0
        self.readies = []
        self.dropped = 0
        self.closed = None
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        try:
            while True:
                opcode, data = self.ws.recv_data()
                if opcode == websocket.ABNF.OPCODE_CLOSE:
                    self.closed = "closed by the server"
                    return
                if opcode != websocket.ABNF.OPCODE_TEXT:
                    continue
                m = json.loads(data)
                if m.get("type") == "scale":
                    self.scale = m
                    self.scales += 1
                elif m.get("type") == "ready":
                    self.readies.append(m["consumed"])
                elif m.get("type") == "error" and m["message"].startswith("too many inputs"):
                    self.dropped += 1
        except Exception as e:  # the socket closed under it
            if self.closed is None:
                self.closed = str(e) or type(e).__name__

    def wait(self, test, seconds=10):
        end = time.time() + seconds
        while time.time() < end and not test():
            time.sleep(0.02)
        return test()


# A viewport that asks for scale 1 and one for scale 3 (held there: 3.18 fits), of other sizes;
# each spam ends on a third (1.5), so the scale the session ends at shows the last one won.
VIEWPORT_LOW = {"type": "viewport", "width": 1600, "height": 814, "ratio": 1}
VIEWPORT_HIGH = {"type": "viewport", "width": 1700, "height": 900, "ratio": 3}
VIEWPORT_LAST = {"type": "viewport", "width": 1200, "height": 700, "ratio": 2}


def viewport_spam(server, versions=(2, 2, 2, 3), seconds=3.0):
    """Pages that send viewports as fast as they can, alternating scale 1 and 3, for a few
    seconds. A version-2 session composes a whole frame per scale change it takes (at most
    four a second); a version-3 one composes nothing. The server's CPU over the spam must stay
    far below composing every change, each session's last viewport must be the one it ends at,
    and each session must still answer a key."""
    pid = server.server_pid()
    # What one whole-frame scale change costs this machine now: a session at scale 1 goes to 3
    # and back, twice, each change waited for (they are a quarter second apart at most).
    ws = connect(server)
    page = PageReader(ws)
    try:
        page.wait(lambda: page.readies)
        send(ws, VIEWPORT_LOW)
        time.sleep(0.3)
        start = cpu_seconds(pid)
        changes = 0
        for target in (VIEWPORT_HIGH, VIEWPORT_LOW, VIEWPORT_HIGH, VIEWPORT_LOW):
            want = 3 if target is VIEWPORT_HIGH else 1
            seen = len(page.readies)
            time.sleep(0.26)
            send(ws, target)
            if page.wait(lambda: page.scale and page.scale["scale"] == want and
                         len(page.readies) > seen):
                changes += 1
        one_change = (cpu_seconds(pid) - start) / max(changes, 1)
        if changes != 4:
            fail("viewport spam: of 4 scale changes one at a time, %d took effect" % changes)
        # And what reading a viewport costs when it changes nothing (the scale it has).
        start = cpu_seconds(pid)
        same = json.dumps(VIEWPORT_LOW)
        for _ in range(20000):
            ws.send(same)
        seen = len(page.readies)
        send(ws, {"type": "key", "key": " "})
        page.wait(lambda: len(page.readies) > seen)
        one_message = (cpu_seconds(pid) - start) / 20000
    finally:
        ws.close(status=LEAVING)

    pages = []
    for version in versions:
        ws = connect_when_free(server)
        page = PageReader(ws)
        page.wait(lambda: page.readies)
        page.version = version
        pages.append(page)
    sent = [0] * len(pages)

    def spam(k):
        page = pages[k]
        extra = {"wire": 3} if page.version == 3 else {}
        texts = [json.dumps(dict(VIEWPORT_LOW, **extra)), json.dumps(dict(VIEWPORT_HIGH, **extra))]
        end = time.time() + seconds
        try:
            while time.time() < end:
                for _ in range(50):
                    page.ws.send(texts[sent[k] % 2])
                    sent[k] += 1
            send(page.ws, dict(VIEWPORT_LAST, **extra))
        except OSError as e:
            fail("viewport spam: a page could not send: %s" % e)

    cpu = cpu_seconds(pid)
    wall = time.time()
    spammers = [threading.Thread(target=spam, args=(k,)) for k in range(len(pages))]
    for t in spammers:
        t.start()
    for t in spammers:
        t.join(seconds + 20)

    # The last viewport won: a version-2 session is at its scale (1.5) once its quarter second
    # came; then every session takes a key and answers it.
    for k, page in enumerate(pages):
        if page.version == 2 and not page.wait(lambda: page.scale and page.scale["scale"] == 1.5, 5):
            fail("viewport spam: session %d of version 2 ended at %s, not the last viewport's 1.5 "
                 "(%d of its viewports dropped)" % (k, page.scale, page.dropped))
        elif page.version == 2 and (page.scale["width"], page.scale["height"]) != (2400, 1221):
            fail("viewport spam: at scale 1.5 a frame of %s" % page.scale)
        consumed = len(page.readies) and page.readies[-1]
        send(page.ws, {"type": "key", "key": " "})
        if not page.wait(lambda: page.readies and page.readies[-1] >= consumed + 1):
            fail("viewport spam: session %d (version %d) does not answer a key after it: %s"
                 % (k, page.version, page.closed))
    # Until every session has answered: what the pages sent is read by then, not left in
    # the sockets' buffers for after the count.
    wall = time.time() - wall
    spent = cpu_seconds(pid) - cpu

    # Coalescing, counted: a version-2 session takes at most one scale change a quarter
    # second (plus the first and the last), whatever the machine.
    for k, page in enumerate(pages):
        if page.version == 2 and page.scales > wall / 0.25 + 3:
            fail("viewport spam: session %d took %d scale changes in %.1f s" % (k, page.scales, wall))
    # And in CPU time, not wall time, so that two busy cores do not move it. Composing every
    # change (messages x one whole-frame change) is thousands of seconds, which a server of a
    # few cores cannot even spend in 3 s, so a bound of a fraction of it could never fail.
    # The bound is three times what coalescing allows: the changes it takes at one a quarter
    # second per version-2 session, and reading each viewport; both measured just now on this
    # machine, so it scales with it. The spam comes in at 1.5 to 1.8 times that (a program
    # woken by viewports it defers still looks at its frame); the scale changes counted above
    # are the sharp check.
    messages = sum(sent)
    v2 = sum(1 for p in pages if p.version == 2)
    coalesced = v2 * (wall / 0.25 + 2) * one_change + messages * one_message
    bound = 3 * coalesced
    if spent > bound:
        fail("viewport spam: %.2f s of server CPU over %d viewports in %.1f s, more than %.2f "
             "(one whole-frame change %.3f s, one viewport read %.1f us)"
             % (spent, messages, wall, bound, one_change, one_message * 1e6))

    # Viewports in a row are coalesced as they come, so none is refused as too many inputs.
    if any(p.dropped for p in pages):
        fail("viewport spam: viewports refused as too many inputs: %s" % [p.dropped for p in pages])
    ended = server.ended_count("")
    for page in pages:
        page.ws.close(status=LEAVING)
    end = time.time() + 10
    while time.time() < end and server.ended_count("") < ended + len(pages):
        time.sleep(0.05)
    print("viewport spam: %d viewports in %.1f s on %d sessions, %.2f s of server CPU "
          "(%.2f cores; one whole-frame change %.3f s, one viewport read %.1f us, so every change "
          "%.0f s, coalesced at most %.2f s); scale changes %s; %s dropped"
          % (messages, wall, len(pages), spent, spent / wall, one_change, one_message * 1e6,
             messages * one_change, coalesced, "/".join(str(p.scales) for p in pages),
             "/".join(str(p.dropped) for p in pages)), flush=True)


# --------------------------------------------------------------------------------------------
def run_faults():
    server = Server("--max-sessions", "4", "--allowed-origin", "http://portal.example")
    try:
        check = Checker(server)
        port = server.port

        # Slow clients run in the background while the other cases go on.
        slow = []
        slow_threads = [threading.Thread(target=slowloris, args=(port, slow)) for _ in range(3)]
        for t in slow_threads:
            t.start()

        # The page and its files: the security headers, and no inline script.
        for path in ("/", "/app.js", "/style.css", "/favicon.svg"):
            status, headers, body = server.http(path)
            csp = headers.get("Content-Security-Policy", "")
            if status != 200 or "script-src 'self'" not in csp or "unsafe-inline" in csp:
                fail("%s: status %d, Content-Security-Policy '%s'" % (path, status, csp))
            if headers.get("X-Content-Type-Options") != "nosniff":
                fail("%s: no X-Content-Type-Options: nosniff" % path)
            if path == "/":
                html = body.decode()
                if re.search(r"<script(?![^>]*\bsrc=)[^>]*>", html) or \
                        re.search(r"\son[a-z]+\s*=", html) or "javascript:" in html:
                    fail("the page holds inline script")
                if 'href="export/lines.csv"' not in html or 'id="download"' not in html:
                    fail("the page does not link the CSV download by a relative address")
        # What the page's download form asks for.
        status, headers, body = server.http("/export/lines.csv?name=a&allele=Glu-A1%3Da")
        if status != 200 or not headers.get("Content-Disposition", "").startswith("attachment") \
                or not body.startswith(b"position,"):
            fail("the CSV download: %d %s %r" % (status, headers.get("Content-Disposition"), body[:40]))
        check.after("security headers")

        # Pages of another site may not open a session; no Origin (not a browser) may.
        for origin, taken in (("http://evil.example", False), ("null", False),
                              ("http://127.0.0.1:%d" % (port + 1), False),
                              ("http://127.0.0.1:%d" % port, True),
                              ("http://portal.example", True), (None, True)):
            try:
                kw = {"suppress_origin": True} if origin is None else {"origin": origin}
                ws = connect(server, **kw)
                until_ready(ws, 0)
                ws.close()
                if not taken:
                    fail("a page from %s opened a session" % origin)
            except websocket.WebSocketBadStatusException as e:
                if taken or e.status_code != 403:
                    fail("origin %s: answered %d" % (origin, e.status_code))
        if not server.log_has(r"refused a session for 127\.0\.0\.1:\d+: its page is from http://evil\.example"):
            fail("the refused origin is not in the log")
        check.after("foreign origins")

        # Clients that vanish mid-session: a reset while frames come, a FIN without a close.
        before = server.ended_count("the connection closed")
        for how in ("reset", "fin", "half-open"):
            ws = connect(server)
            until_ready(ws, 0)
            for m in tour_messages()[:12]:
                send(ws, m)
            if how == "reset":
                ws.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                ws.sock.close()
            elif how == "fin":
                ws.sock.shutdown(socket.SHUT_RDWR)
                ws.sock.close()
            else:
                ws.sock.shutdown(socket.SHUT_WR)  # still reading, no longer sending
                time.sleep(0.5)
                ws.sock.close()
        end = time.time() + 10
        while time.time() < end and server.ended_count("the connection closed") < before + 3:
            time.sleep(0.05)
        if server.ended_count("the connection closed") < before + 3:
            fail("vanished clients: their sessions did not all end")
        check.after("clients that vanish")

        # A page that stops answering (a laptop gone from the network): pinged, then ended.
        ws = connect(server)
        until_ready(ws, 0)
        start = time.time()
        while time.time() - start < 6 * PING and not server.ended_count("the page answered no ping"):
            time.sleep(0.05)
        silent = time.time() - start
        if not server.ended_count("the page answered no ping"):
            fail("a page that answers no ping was not ended within %d s" % (6 * PING))
        elif silent < 1.5 * PING:
            fail("a silent page was ended after %.1f s, before its ping could be answered" % silent)
        ws.sock.close()
        check.after("a page that answers no ping")

        # A page that sends inputs but never reads: its session ends once a write stalls.
        ws = connect(server, sockopt=((socket.SOL_SOCKET, socket.SO_RCVBUF, 4096),))
        # The tour's parts each start and end at the main menu; its last two inputs end the
        # program, so those are left out.
        messages = tour_messages()
        parts = messages[1:-2]
        start = time.time()
        i = 0
        try:
            send(ws, messages[0])
            while time.time() - start < 30 and not server.ended_count("the page stopped reading"):
                send(ws, parts[i % len(parts)])
                i += 1
                time.sleep(0.01)
        except OSError:
            pass
        if not server.log_has("the page stopped reading", 5):
            fail("a page that never reads was not ended (%d inputs sent)" % i)
        ws.sock.close()
        check.after("a page that never reads")

        # Requests over the limits: headers, the request line, a body.
        status = raw_request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " +
                             b"a" * 20000 + b"\r\n\r\n")
        if status != 431:
            fail("20000 bytes of a header: %d, not 431" % status)
        status = raw_request(port, b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\nHost: x\r\n\r\n")
        if status != 431:
            fail("a 20000-byte target: %d, not 431" % status)
        status = raw_request(port, b"POST /brapi/v2/search/germplasm HTTP/1.1\r\nHost: x\r\n"
                             b"Content-Type: application/json\r\nContent-Length: 2000000\r\n\r\n" +
                             b"{" * 100000)
        if status != 413:
            fail("a body of 2000000 bytes: %d, not 413" % status)
        status = raw_request(port, b"GET / HTTP/1.1\r\n" + b"X-Many: 1\r\n" * 3000 + b"\r\n")
        if status != 431:
            fail("3000 header lines: %d, not 431" % status)
        status = raw_request(port, b"\x16\x03\x01\x02\x00garbage\r\n\r\n")
        if status != 400:
            fail("bytes that are no HTTP: %d, not 400" % status)
        check.after("oversized requests")

        # Messages the session cannot take get an error reply and the session goes on.
        ws = connect(server)
        until_ready(ws, 0)
        bad = [
            "x" * 5000,                                  # over the 4 KiB limit
            '{"type":"resize","w":1}',                   # unknown type
            '{"type":5}', "[]", '"key"', "{", "",
            '{"type":"key","key":"\\udc00"}',            # a lone surrogate
            '{"type":"click","x":1e400,"y":1}',
            '{"type":"key","key":"NoSuchKey"}',
        ]
        for text in bad:
            ws.send(text)
        ws.send_binary(b"\x00\x01")
        replies = []
        while len(replies) < len(bad) + 1:
            opcode, data = ws.recv_data()
            if opcode == websocket.ABNF.OPCODE_TEXT:
                m = json.loads(data)
                if m.get("type") == "error":
                    replies.append(m["message"])
        if "message longer than 4096 bytes" not in replies or "unknown type" not in replies:
            fail("error replies: %s" % replies)
        send(ws, {"type": "key", "key": " "})
        until_ready(ws, 1)
        ws.close()
        check.after("messages it cannot take")

        # A WebSocket message far over the limit closes the connection (1009); invalid UTF-8
        # in a text message fails it as the protocol says (1007).
        for payload, opcode, code in ((b"a" * 2000000, websocket.ABNF.OPCODE_TEXT, 1009),
                                      (b'{"type":"key","key":"\xff"}', websocket.ABNF.OPCODE_TEXT, 1007)):
            ws = connect(server)
            until_ready(ws, 0)
            try:
                ws.send(payload, opcode=opcode)
            except OSError:
                pass  # closed by the server before all of it was sent
            got = None
            try:
                while True:
                    op, data = ws.recv_data(control_frame=True)
                    if op == websocket.ABNF.OPCODE_CLOSE:
                        got = struct.unpack("!H", data[:2])[0] if len(data) >= 2 else None
                        break
            except (websocket.WebSocketConnectionClosedException, OSError):
                pass
            # The server stops reading at the limit, so its close frame may be lost in the
            # reset of what was still being sent.
            if got != code and not (code == 1009 and got is None):
                fail("a %d-byte message: closed with %s, not %d" % (len(payload), got, code))
            ws.close()
        check.after("an over-long message, bad UTF-8")

        # A flood: 10000 inputs at once. Those beyond the queue are refused, each with an error
        # reply; every other one is taken; the session goes on.
        ws = connect(server)
        until_ready(ws, 0)
        seen = {"errors": 0, "other_errors": [], "consumed": 0}
        done = threading.Event()

        def reader():
            while not done.is_set():
                try:
                    opcode, data = ws.recv_data()
                except Exception:
                    return
                if opcode != websocket.ABNF.OPCODE_TEXT:
                    continue
                m = json.loads(data)
                if m["type"] == "error":
                    if m["message"] == "too many inputs waiting; this one was dropped":
                        seen["errors"] += 1
                    else:
                        seen["other_errors"].append(m["message"])
                elif m["type"] == "ready":
                    seen["consumed"] = m["consumed"]
                    if seen["consumed"] + seen["errors"] >= 10001:
                        done.set()

        t = threading.Thread(target=reader)
        t.start()
        band = json.dumps({"type": "click", "x": 100, "y": 5})  # in the band: taken, no input
        # All 10000 frames in one write: sent one by one, they come no faster than this client
        # makes them, which a quick enough server keeps up with, and then none is refused.
        frame = websocket.ABNF.create_frame(band, websocket.ABNF.OPCODE_TEXT)
        burst = b"".join(frame.format() for _ in range(10000))
        start = time.time()
        ws.sock.sendall(burst)
        flood = time.time() - start
        send(ws, {"type": "key", "key": " "})
        done.wait(30)
        t.join(5)
        if not done.is_set():
            fail("after the flood: %d taken, %d refused of 10001" % (seen["consumed"], seen["errors"]))
        if seen["errors"] == 0 or seen["other_errors"]:
            fail("the flood: %d refused, other errors %s" % (seen["errors"], seen["other_errors"][:3]))
        print("flood: 10000 inputs in %.2f s, %d taken, %d refused" %
              (flood, seen["consumed"] - 1 if seen["consumed"] else 0, seen["errors"]), flush=True)
        # Still usable: the next key is taken and answered.
        n = seen["consumed"]
        send(ws, {"type": "key", "key": "Esc"})
        try:
            until_ready(ws, n + 1)
        except Exception as e:
            fail("after the flood the session does not answer: %s" % e)
        ws.close()
        check.after("a flood of inputs")

        viewport_spam(server)
        check.after("viewport spam")

        # A storm: many connections at once past --max-sessions 4.
        held = []
        for _ in range(4):
            ws = connect(server)
            until_ready(ws, 0)
            held.append(ws)
        results = []

        def attempt():
            try:
                w = connect(server)
                results.append(200)
                w.close()
            except websocket.WebSocketBadStatusException as e:
                results.append(e.status_code)
            except Exception as e:
                results.append(str(e))

        storm = [threading.Thread(target=attempt) for _ in range(60)]
        for t in storm:
            t.start()
        for t in storm:
            t.join(30)
        if results.count(503) != 60:
            fail("the storm past 4 sessions: %s" % sorted(map(str, results))[:10])
        status, _, _ = server.http("/session")
        if status != 503:
            fail("a busy server's session door answered %d" % status)
        closed = server.ended_count("the connection closed")
        for ws in held:
            ws.close()
        end = time.time() + 10
        while time.time() < end and server.ended_count("the connection closed") < closed + 4:
            time.sleep(0.05)
        check.after("a storm past --max-sessions")

        http_rules(server)
        check.after("request smuggling by coding, hosts")

        slow_readers(server, 200)
        check.after("200 slow readers")

        for t in slow_threads:
            t.join(60)
        if len(slow) != 3 or not all(8 <= s <= 14 for s in slow):
            fail("slow headers: connections let go after %s s, not about 10" % slow)
        else:
            print("slowloris: let go after %s s" % ", ".join("%.1f" % s for s in slow), flush=True)
        check.after("slowloris")

        out_of_descriptors()
        check.after("another server out of descriptors")

        data_under_change()
        check.after("another server's data rewritten under readers")

        thread_failure()
        check.after("another server's thread failure")

        address_caps()
        check.after("another server's caps per address")
    finally:
        server.stop()
    if server.proc.returncode != 0:
        fail("the server exited with %s" % server.proc.returncode)


def run_stop():
    server = Server()
    sessions = []
    for _ in range(3):
        ws = connect(server)
        until_ready(ws, 0)
        sessions.append(ws)
    send(sessions[0], {"type": "key", "key": " "})
    until_ready(sessions[0], 1)
    # A handshake begun and not finished, and a plain request half sent.
    half = socket.create_connection(("127.0.0.1", server.port))
    half.sendall(b"GET /session HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n")
    idle = socket.create_connection(("127.0.0.1", server.port))
    idle.sendall(b"GET / HTTP/1.1\r\n")
    time.sleep(0.3)
    start = time.time()
    server.proc.send_signal(signal.SIGTERM)
    try:
        server.proc.wait(5)
    except subprocess.TimeoutExpired:
        fail("SIGTERM: the server still runs after 5 s")
        server.proc.kill()
        server.proc.wait()
    took = time.time() - start
    if took > 2.0:
        fail("SIGTERM: the server took %.2f s to exit" % took)
    if server.proc.returncode != 0:
        fail("SIGTERM: exit status %s" % server.proc.returncode)
    for i, ws in enumerate(sessions):
        texts, code = read_to_close(ws)
        if {"type": "end"} not in texts:
            fail("SIGTERM: session %d was not told end: %s" % (i + 1, texts))
        if code != 4001:
            fail("SIGTERM: session %d closed with %s, not 4001" % (i + 1, code))
    try:
        s = socket.create_connection(("127.0.0.1", server.port), timeout=2)
        s.close()
        fail("SIGTERM: the port still accepts")
    except OSError:
        pass
    half.close()
    idle.close()
    print("SIGTERM: exit %s after %.2f s; every session told end" % (server.proc.returncode, took))
    stop_many(64)
    slot_race()


def close_code(ws):
    """The close code the server ends ws with ("dropped" when the connection just went)."""
    try:
        while True:
            op, data = ws.recv_data(control_frame=True)
            if op == websocket.ABNF.OPCODE_CLOSE:
                return struct.unpack("!H", data[:2])[0] if len(data) >= 2 else None
    except (websocket.WebSocketConnectionClosedException, OSError):
        return "dropped"


def stop_many(n):
    """SIGTERM with n sessions open at the start prompt, their pages reading: every page gets
    the 4001 close and the server exits 0 within its stop deadline (the watchdog is the
    service manager's 5 s)."""
    # Pings far apart: the first pages read nothing while the others open.
    server = Server("--max-sessions", str(n), "--ping-interval", "60")
    sessions = []
    try:
        for _ in range(n):
            ws = connect(server, timeout=60)
            until_ready(ws, 0, seconds=60)
            sessions.append(ws)
    except Exception as e:
        fail("SIGTERM with %d sessions: opening them: %s" % (n, e))
    start = time.time()
    server.proc.send_signal(signal.SIGTERM)
    codes = {}
    readers = []
    for i, ws in enumerate(sessions):
        t = threading.Thread(target=lambda i=i, ws=ws: codes.__setitem__(i, close_code(ws)))
        t.start()
        readers.append(t)
    try:
        server.proc.wait(5)
    except subprocess.TimeoutExpired:
        fail("SIGTERM with %d sessions: the server still runs after 5 s" % n)
        server.proc.kill()
        server.proc.wait()
    took = time.time() - start
    for t in readers:
        t.join(10)
    if server.proc.returncode != 0:
        fail("SIGTERM with %d sessions: exit status %s" % (n, server.proc.returncode))
    wrong = {i: c for i, c in codes.items() if c != 4001}
    if wrong or len(codes) != len(sessions):
        fail("SIGTERM with %d sessions: closes other than 4001: %s" % (n, wrong))
    print("SIGTERM with %d sessions: exit %s after %.2f s" % (n, server.proc.returncode, took))


def run_files():
    """What the server opens while hostile requests name files: never anything from a
    request, and in the data folder only its two files."""
    try:
        subprocess.run(["strace", "-o", "/dev/null", "true"], check=True)
    except (OSError, subprocess.CalledProcessError):
        print("faults_test: strace is missing or cannot trace here")
        sys.exit(77)
    trace = "/tmp/ventrask-files-%d.trace" % os.getpid()
    server = Server(wrap=("strace", "-f", "-qq", "-e", "trace=open,openat,openat2,creat,execve",
                          "-o", trace))
    try:
        probe = "vtprobe"
        for path in ("/%2e%2e/%2e%2e/etc/vtprobe", "/../../vtprobe/passwd",
                     "/brapi/v2/germplasm/..%2f..%2fvtprobe", "/export/lines.csv?name=../../vtprobe",
                     "/export/vtprobe.csv", "/app.js/../vtprobe", "/vtprobe", "/kincs.csv",
                     "/glu.txt", "/brapi/v2/germplasm?germplasmName=/etc/vtprobe",
                     "/brapi/v2/attributevalues?germplasmDbId=../vtprobe"):
            server.http(path)
        server.http("/brapi/v2/search/germplasm", method="POST",
                    body=json.dumps({"germplasmNames": ["../../vtprobe"],
                                     "germplasmDbIds": ["/etc/vtprobe"]}).encode(),
                    headers={"Content-Type": "application/json"})
        ws = connect(server, header=["X-File: /etc/vtprobe"])
        until_ready(ws, 0)
        for k in (" ", "v", "t", "p", "r", "o", "b", "e"):
            send(ws, {"type": "key", "key": k})
        until_ready(ws, 8)
        ws.close()
        time.sleep(0.5)
    finally:
        server.stop()
    opened = []
    for line in open(trace, errors="replace"):
        m = re.search(r'(?:open|openat|openat2|creat|execve)\((?:[^,]*, )?"([^"]*)"', line)
        if m and "ENOENT" not in line.split(")")[-1] or (m and probe in m.group(1)):
            opened.append(m.group(1))
    os.remove(trace)
    data = os.path.realpath(data_dir)
    for path in opened:
        if probe in path:
            fail("a path from a request was opened: %s" % path)
        real = os.path.realpath(path) if path.startswith("/") else path
        if real.startswith(data + "/") and os.path.basename(real) not in ("kincs.csv", "glu.txt"):
            fail("opened in the data folder: %s" % path)
    in_data = sorted({os.path.basename(p) for p in opened if os.path.realpath(p).startswith(data + "/")})
    if in_data != ["glu.txt", "kincs.csv"]:
        fail("the data files opened: %s" % in_data)
    print("files: %d opens, none from a request; in the data folder only %s" % (len(opened), in_data))


def run_load():
    """A short concurrent load (for the ThreadSanitizer build): sessions walking while API
    clients read, then SIGTERM; the server exits 0 and reports nothing."""
    server = Server("--max-sessions", "16")
    stop = threading.Event()
    errors = []

    def api():
        while not stop.is_set():
            status, _, _ = server.http("/brapi/v2/germplasm?pageSize=500")
            if status != 200:
                errors.append("API answered %d" % status)

    def walker():
        try:
            walk(server, 12)
        except Exception as e:  # noqa: BLE001 - any failure of a walk is the finding
            errors.append("a walk: %s" % e)

    clients = [threading.Thread(target=api) for _ in range(2)]
    walkers = [threading.Thread(target=walker) for _ in range(6)]
    for t in clients + walkers:
        t.start()
    for t in walkers:
        t.join(300)
    stop.set()
    for t in clients:
        t.join(60)
    held = [connect(server) for _ in range(3)]
    for ws in held:
        until_ready(ws, 0, seconds=60)
    server.stop()
    for e in errors[:5]:
        fail(e)
    reports = [line for line in server.lines if "ThreadSanitizer" in line]
    if reports or server.proc.returncode != 0:
        fail("exit %s, %s" % (server.proc.returncode, "\n".join(server.lines[-60:])))
    print("load: 6 walks beside 2 API clients, then SIGTERM: exit %s" % server.proc.returncode)


# What one page that stops reading may make the server hold: its session's messages waiting
# (8 MiB), the one being written, and the session itself; the allocator's rounding on top.
BEHIND_BOUND_KIB = 40 * 1024


def run_behind():
    """A page that sends inputs for a few seconds but reads nothing (its receive buffer small):
    the server's resident memory stays within a bound meanwhile, the stalled write ends the
    socket after two ping intervals, and the page that comes back with its token gets the
    whole frame and goes on."""
    server = Server("--max-sessions", "4", resume=30)
    try:
        check = Checker(server)
        ws = connect(server, sockopt=((socket.SOL_SOCKET, socket.SO_RCVBUF, 4096),))
        _, texts = until_ready(ws, 0)
        token = next((m["token"] for m in texts if m.get("type") == "session"), None)
        if not token:
            fail("the session sent no token: %s" % texts)
            return
        messages = tour_messages()
        parts = messages[1:-2]  # from the menu back to the menu; the last two end the program
        detached = lambda: any(re.search(r"session \d+ detached", line) for line in server.lines)
        start = time.time()
        peak, sent = 0, 0
        try:
            send(ws, messages[0])
            sent = 1
            while time.time() - start < 30 and not detached():
                send(ws, parts[(sent - 1) % len(parts)])
                sent += 1
                peak = max(peak, server.rss_kib())
                time.sleep(0.01)
        except OSError:
            pass
        behind = time.time() - start
        if not server.log_has(r"session \d+ detached", 5):
            fail("a page that never reads was not detached (%d inputs sent in %.1f s)" % (sent, behind))
        over = peak - check.rss
        print("a page behind for %.1f s, %d inputs sent: at most %d KiB over the baseline "
              "(bound %d KiB)" % (behind, sent, over, BEHIND_BOUND_KIB), flush=True)
        if over > BEHIND_BOUND_KIB:
            fail("a page that never reads made the server hold %d KiB (bound %d KiB)" %
                 (over, BEHIND_BOUND_KIB))
        ws.sock.close()
        # The page comes back: the whole frame, a ready, and the session takes a key again.
        back = websocket.create_connection(server.url + "?token=" + token, timeout=10)
        try:
            # A ready the program sent just as the page came back may come before the whole
            # frame; the whole frame and its own ready follow it.
            frames, texts = until_ready(back, 0)
            if frames < 1:
                more_frames, more = until_ready(back, 0)
                frames += more_frames
                texts += more
            readies = [m for m in texts if m.get("type") == "ready"]
            if frames < 1 or not readies:
                fail("the page back got no whole frame and ready: %d frames, %s" % (frames, texts))
            else:
                consumed = readies[-1]["consumed"]
                # What it sent while behind either was taken or dropped as too many; a key now
                # is the next one taken.
                send(back, {"type": "key", "key": " "})
                until_ready(back, consumed + 1)
        except RuntimeError as e:
            fail("the page back: %s" % e)
        finally:
            back.close(status=LEAVING)  # the session ends rather than waiting detached
        check.after("a page behind, then back")
    finally:
        server.stop()


{"faults": run_faults, "stop": run_stop, "files": run_files, "load": run_load,
 "behind": run_behind}[group]()
if problems:
    print("faults_test: %d problem(s)" % len(problems))
    sys.exit(1)
print("faults_test: %s passed" % group)
