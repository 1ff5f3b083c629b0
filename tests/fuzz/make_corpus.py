#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets from real sessions.

Each fake server of tests/servers streams a small ASF file (made with ffmpeg)
to brimcast-cli through a recording proxy; what the server sent on each
connection becomes a seed of the target that reads it, behind the target's
two control bytes (see each fuzz_*.cpp). The recordings themselves, whole
and cut short, seed the resume scan; the address seeds are written out as
they stand here.

    python3 tests/fuzz/make_corpus.py --cli build/src/cli/brimcast-cli

writes tests/fuzz/corpus/<target>/ (existing seeds of the same name are
replaced; regression seeds of found faults are kept).
"""

import argparse
import hashlib
import os
import select
import socket
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
SERVERS = os.path.join(HERE, "..", "servers")


class RecordingProxy:
    """Forwards connections to a server and keeps what the server sent on each."""

    def __init__(self, server_port):
        self.server_port = server_port
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.replies = []
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            client, _ = self.listener.accept()
            threading.Thread(target=self.relay, args=(client,), daemon=True).start()

    def relay(self, client):
        try:
            server = socket.create_connection(("127.0.0.1", self.server_port))
        except OSError:  # the server served all it would
            client.close()
            return
        got = bytearray()
        with self.lock:
            self.replies.append(got)
        open_ends = {client: server, server: client}
        while open_ends:
            ready, _, _ = select.select(list(open_ends), [], [], 10)
            if not ready:
                break
            for s in ready:
                try:
                    data = s.recv(65536)
                except OSError:
                    data = b""
                peer = open_ends.get(s)
                if not data:
                    open_ends.pop(s, None)
                    try:
                        peer.shutdown(socket.SHUT_WR)
                    except OSError:
                        pass
                    continue
                if s is server:
                    got += data
                try:
                    peer.sendall(data)
                except OSError:
                    open_ends.pop(s, None)
        client.close()
        server.close()


def start_server(script, args):
    process = subprocess.Popen([sys.executable, "-u", os.path.join(SERVERS, script), "--port", "0"] + args,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline()
    if not line.startswith("PORT "):
        raise RuntimeError(script + " did not start")
    threading.Thread(target=lambda: process.stdout.read(), daemon=True).start()
    return process, int(line.split()[1])


def session(cli, home, script, server_args, scheme, path):
    """Runs one recording through the proxy; returns the server's replies and the recorded file."""
    process, port = start_server(script, server_args)
    proxy = RecordingProxy(port)
    out = tempfile.mkdtemp(dir=home)
    env = dict(os.environ, XDG_CONFIG_HOME=home, HOME=home)
    address = "%s://127.0.0.1:%d%s" % (scheme, proxy.port, path)
    subprocess.run([cli, "record", "-q", "--idle-timeout", "3", "--if-exists", "overwrite", "-d", out, address],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    process.kill()
    process.wait()
    with proxy.lock:
        replies = [bytes(r) for r in proxy.replies if r]
    files = [os.path.join(out, f) for f in sorted(os.listdir(out))]
    return replies, files


def write_seed(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cli", required=True, help="the built brimcast-cli")
    ap.add_argument("--out", default=os.path.join(HERE, "corpus"))
    args = ap.parse_args()
    cli = os.path.abspath(args.cli)
    home = tempfile.mkdtemp(prefix="brimcast-corpus-")

    # Small samples keep the seeds below the 64 KB the bounded runs allow.
    audio = os.path.join(home, "audio.asf")
    video = os.path.join(home, "video.asf")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050",
                    "-t", "3", "-c:a", "wmav2", "-b:a", "32k", "-ac", "1", "-packet_size", "600", "-f", "asf",
                    audio], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-f", "lavfi",
                    "-i", "sine=frequency=440:sample_rate=22050", "-t", "1", "-c:v", "wmv2", "-b:v", "40k", "-g",
                    "5", "-c:a", "wmav2", "-b:a", "32k", "-ac", "1", "-packet_size", "1500", "-f", "asf", video],
                   check=True)

    recordings = []
    seeds = {"fuzz_mms_tcp": [], "fuzz_mmsh_stream": [], "fuzz_rtsp": []}

    mms_cases = [
        ("plain", ["--file", audio]),
        ("video", ["--file", video, "--header-packets", "3", "--ping-every", "4"]),
        ("ended-early", ["--file", audio, "--end-after", "5"]),
        ("open-failed", ["--file", audio, "--fault", "fail-open"]),
    ]
    for name, server_args in mms_cases:
        replies, files = session(cli, home, "mms_server.py", server_args + ["--connections", "1"], "mms",
                                 "/media/" + name + ".asf")
        seeds["fuzz_mms_tcp"] += [(name, r) for r in replies[:1]]
        recordings += files

    mmsh_cases = [
        ("ondemand", ["--file", audio]),
        ("live", ["--file", video, "--mode", "live", "--header-parts", "3"]),
        ("later", ["--file", audio, "--later"]),
        ("playlist", ["--file", audio, "--playlist",
                      "/list.asx=video/x-ms-asf=<ASX version=\"3\"><Entry><Ref href=\"mms://127.0.0.1:{port}/a.asf\"/>"
                      "</Entry></ASX>"]),
        ("unknown-chunk", ["--file", audio, "--fault", "unknown-chunk=3"]),
    ]
    for name, server_args in mmsh_cases:
        path = "/list.asx" if name == "playlist" else "/media/" + name + ".asf"
        replies, files = session(cli, home, "mmsh_server.py", server_args + ["--lifetime", "20"], "http", path)
        seeds["fuzz_mmsh_stream"] += [("%s-%d" % (name, i), r) for i, r in enumerate(replies[:2])]
        recordings += files

    rtsp_cases = [
        ("plain", ["--file", audio]),
        ("video", ["--file", video, "--split-replies"]),
        ("closed", ["--file", audio, "--end", "close", "--trim-padding"]),
    ]
    for name, server_args in rtsp_cases:
        replies, files = session(cli, home, "rtsp_server.py", server_args + ["--connections", "6"], "rtsp",
                                 "/media/" + name + ".asf")
        # The session that reached the stream (the MMS attempts before it get refusals).
        sessions = sorted((r for r in replies if r.startswith(b"RTSP/1.0 200")), key=len)
        seeds["fuzz_rtsp"] += [(name, r) for r in sessions[-1:]]
        recordings += files

    for target, items in seeds.items():
        for name, data in items:
            # Whole, and in pieces of single bytes with the first option bit.
            write_seed(os.path.join(args.out, target), name, b"\x00\x00" + data)
            write_seed(os.path.join(args.out, target), name + "-bytes", b"\x10\x00" + data)
        print("%s: %d seeds" % (target, 2 * len(items)))

    resume = os.path.join(args.out, "fuzz_resume_scan")
    count = 0
    for path in recordings:
        with open(path, "rb") as f:
            data = f.read()
        if len(data) > 60000 or not data.startswith(bytes.fromhex("3026b2758e66cf11a6d900aa0062ce6c")):
            continue
        tag = hashlib.sha1(data).hexdigest()[:8]
        for label, cut in (("whole", len(data)), ("cut", len(data) * 2 // 3), ("start", len(data) // 4)):
            write_seed(resume, "%s-%s" % (tag, label), data[:cut])
            count += 1
    print("fuzz_resume_scan: %d seeds" % count)

    addresses = [
        "mms://media.example.net/live/stream.asf",
        "mmst://10.0.0.5:1755/a%20b.wmv?x=1&y=2",
        "http://user:secret@host.example:8080/path/file.asx\nproxy.example:3128\n\x50",
        "rtsp://[::1]:554/x.asf",
        "http://mms://host/",
        "HTTP://Host/%zz/../\\evil.asf?/victim.asf#frag",
        "mmsu://host:0/x\nhttp://proxy:99999\n",
        "prog -e http://a/b -p 8080 mms://c/d /ab /abc",
    ]
    for i, text in enumerate(addresses):
        write_seed(os.path.join(args.out, "fuzz_stream_address"), "address-%d" % i, text.encode("utf-8"))
    print("fuzz_stream_address: %d seeds" % len(addresses))


if __name__ == "__main__":
    main()
