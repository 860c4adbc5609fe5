#!/usr/bin/python3
"""Serves a directory by FTP on 127.0.0.1 at a port the system chooses (or
the one given), for the tests and for trying the upload by hand: user kvoter,
password kvoter, full rights under the directory.

Usage:
  ftp_server.py ROOT [PORT]
      in the foreground: prints the port on stdout, then each file as it
      arrives (its path under ROOT and its size); stops on SIGTERM.
  ftp_server.py --start STATE ROOT [ROOT_AS]
      in the background for a whole test run: empties ROOT, starts the server
      in a session of its own (its messages go to STATE.log), and writes
      STATE: the port, ROOT as the tests' host writes it (ROOT_AS, default
      ROOT) and the server's process id, one a line. The server ends by
      itself after two hours.
  ftp_server.py --stop STATE
      ends the server named in STATE and removes STATE."""
import logging
import os
import select
import shutil
import signal
import subprocess
import sys
import time

LIFETIME_S = 2 * 3600
START_S = 10
STOP_S = 5


def stop(signum, frame):
    raise KeyboardInterrupt


def serve(root, port, lifetime):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    class Handler(FTPHandler):
        permit_foreign_addresses = False
        permit_privileged_ports = False
        auth_failed_timeout = 0

        def on_file_received(self, file):
            if lifetime is None:
                print("received %s (%d bytes)" % (os.path.relpath(file, root),
                                                  os.path.getsize(file)), flush=True)

    logging.basicConfig(level=logging.WARNING)
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user("kvoter", "kvoter", root, perm="elradfmw")
    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", port), Handler)
    signal.signal(signal.SIGTERM, stop)
    print(server.socket.getsockname()[1], flush=True)
    try:
        if lifetime is None:
            server.serve_forever(handle_exit=False)
        else:
            deadline = time.monotonic() + lifetime
            while time.monotonic() < deadline:
                server.serve_forever(timeout=0.2, blocking=False, handle_exit=False)
    except KeyboardInterrupt:
        pass
    finally:
        server.close_all()


def end_process(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + STOP_S
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def stop_background(state):
    try:
        with open(state) as f:
            lines = f.read().split("\n")
        end_process(int(lines[2]))
    except (OSError, IndexError, ValueError):
        pass
    try:
        os.remove(state)
    except FileNotFoundError:
        pass


def start_background(state, root, root_as):
    stop_background(state)  # one left by an interrupted run
    os.makedirs(os.path.dirname(os.path.abspath(state)), exist_ok=True)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    with open(state + ".log", "w") as log:
        child = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--serve", root],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log,
            start_new_session=True)
    ready, _, _ = select.select([child.stdout], [], [], START_S)
    line = child.stdout.readline().strip() if ready else b""
    child.stdout.close()
    if not line.isdigit():
        end_process(child.pid)
        sys.exit("the FTP server did not announce its port; see " + state + ".log")
    with open(state + ".tmp", "w") as f:
        f.write("%s\n%s\n%d\n" % (line.decode(), root_as, child.pid))
    os.replace(state + ".tmp", state)


def main():
    args = sys.argv[1:]
    if args[:1] == ["--start"] and len(args) in (3, 4):
        start_background(args[1], args[2], args[3] if len(args) == 4 else args[2])
    elif args[:1] == ["--stop"] and len(args) == 2:
        stop_background(args[1])
    elif args[:1] == ["--serve"] and len(args) == 2:
        serve(args[1], 0, LIFETIME_S)
    elif len(args) in (1, 2) and not args[0].startswith("--"):
        serve(args[0], int(args[1]) if len(args) == 2 else 0, None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
