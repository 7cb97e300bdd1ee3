#!/usr/bin/python3
"""Runs one qvrn run as N parts on a Dask distributed cluster and joins them, in part order,
into one output that equals the same run made on one machine, byte for byte.

usage: qvrn-dask.py --parts N [--scheduler ADDRESS] [--shared-dir DIR] [--qvrn PATH]
                    [-o FILE] [--quiet] -- QVRN_ARGUMENTS...

Each part is a task that runs `qvrn QVRN_ARGUMENTS --part K/N -o PART_FILE` in this folder
(the same folder must exist on every worker; relative rotate and settings files are read from
it). Without --seed among the qvrn arguments a seed is drawn here and given to every part, so
that the parts are slices of one run. Without --scheduler a local cluster is started for the
run. Part files are written to --shared-dir when given (a folder every worker and this machine
see at the same path) and joined from there; otherwise each worker sends its part back.

Exit status: 0 success, 1 a failure while running (a part failed, no scheduler, the output
cannot be written), 2 bad usage (also when qvrn rejects its arguments), 130 interrupted.
Debian's python3-distributed provides Dask (scripts/install-deps.sh installs it).
"""

import argparse
import logging
import os
import secrets
import shutil
import sys
import tempfile
import uuid

EXIT_OK, EXIT_FAILURE, EXIT_USAGE, EXIT_INTERRUPTED = 0, 1, 2, 130
BOM = b"\xef\xbb\xbf"
COPY_BLOCK = 1 << 20


class Failure(Exception):
    """A failure reported as `qvrn-dask: MESSAGE` with the exit status STATUS."""

    def __init__(self, message, status=EXIT_FAILURE):
        super().__init__(message)
        self.status = status


def run_part(qvrn, args, k, n, cwd, part_path):
    """Task: makes part K of N with qvrn in the folder CWD. Writes it to PART_PATH, or, when
    that is None, to a temporary file whose bytes are sent back. Returns a dict with the part
    number, qvrn's exit status (None when it could not be started), its message on failure and
    the part's bytes or size. Runs on a worker, so it imports what it needs itself."""
    import os
    import subprocess
    import tempfile

    result = {"part": k, "status": None, "message": "", "data": None, "size": 0}
    if not os.path.isdir(cwd):
        result["message"] = "no folder %s on worker %s" % (cwd, os.uname().nodename)
        return result
    sent_back = part_path is None
    if sent_back:
        fd, part_path = tempfile.mkstemp(prefix="qvrn-part-")
        os.close(fd)
    try:
        try:
            proc = subprocess.run([qvrn] + list(args) + ["--part", "%d/%d" % (k, n), "-o", part_path],
                                  cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
        except OSError as e:
            result["message"] = "cannot run %s on worker %s: %s" % (qvrn, os.uname().nodename,
                                                                    e.strerror)
            return result
        result["status"] = proc.returncode
        if proc.returncode != 0:
            lines = proc.stderr.decode("utf-8", "replace").replace("\r", "\n").split("\n")
            result["message"] = "; ".join(l.strip() for l in lines if l.strip()) or "no message"
            return result
        if sent_back:
            with open(part_path, "rb") as f:
                result["data"] = f.read()
            result["size"] = len(result["data"])
        else:
            result["size"] = os.path.getsize(part_path)
        return result
    finally:
        if sent_back:
            try:
                os.unlink(part_path)
            except OSError:
                pass


def has_option(args, short, long):
    """Whether the qvrn arguments hold an option, in any of the forms qvrn accepts."""
    for a in args:
        if a == long or a.startswith(long + "="):
            return True
        if short and a.startswith(short) and not a.startswith("--"):
            return True
    return False


def find_qvrn(given):
    if given:
        return os.path.abspath(given) if os.path.exists(given) else given
    found = shutil.which("qvrn")
    if found:
        return found
    built = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "qvrn")
    return os.path.normpath(built)


class ArgumentParser(argparse.ArgumentParser):
    def error(self, message):
        say(message)
        say("try 'qvrn-dask.py --help'")
        sys.exit(EXIT_USAGE)


def parse(argv):
    ap = ArgumentParser(
        prog="qvrn-dask.py", usage="%(prog)s --parts N [options] -- QVRN_ARGUMENTS...",
        description="Run one qvrn run as N parts on a Dask cluster and join them in order.")
    ap.add_argument("--parts", type=int, required=True, metavar="N",
                    help="number of parts (tasks)")
    ap.add_argument("--scheduler", metavar="ADDRESS",
                    help="the scheduler of a running cluster, e.g. tcp://10.0.0.5:8786 "
                         "(default: a local cluster for this run)")
    ap.add_argument("--connect-timeout", type=float, default=10, metavar="SECONDS",
                    help="how long to try to reach the scheduler (default 10)")
    ap.add_argument("--local-workers", type=int, default=2, metavar="W",
                    help="workers of the local cluster (default 2)")
    ap.add_argument("--local-in-process", action="store_true",
                    help="run the local cluster's workers as threads of this process")
    ap.add_argument("--shared-dir", metavar="DIR",
                    help="write the parts into DIR, a folder every worker sees at the same path")
    ap.add_argument("--qvrn", metavar="PATH",
                    help="the qvrn program (default: qvrn on PATH, else build/qvrn)")
    ap.add_argument("-o", "--output", default="-", metavar="FILE",
                    help="the joined output (default: standard output)")
    ap.add_argument("--quiet", action="store_true", help="no messages on success")
    ap.add_argument("qvrn_args", nargs=argparse.REMAINDER,
                    help="qvrn's arguments, after --")
    a = ap.parse_args(argv)
    if a.qvrn_args[:1] == ["--"]:
        a.qvrn_args = a.qvrn_args[1:]
    if a.parts < 1:
        ap.error("--parts must be at least 1")
    if a.local_workers < 1:
        ap.error("--local-workers must be at least 1")
    if has_option(a.qvrn_args, "-o", "--output"):
        ap.error("give the joined output with qvrn-dask.py's -o, not among qvrn's arguments")
    if has_option(a.qvrn_args, None, "--part"):
        ap.error("qvrn-dask.py gives every task its own --part; leave it out of qvrn's arguments")
    if a.shared_dir and not os.path.isdir(a.shared_dir):
        ap.error("--shared-dir %s is no folder" % a.shared_dir)
    return a


def say(text):
    sys.stderr.write("qvrn-dask: %s\n" % text)


def connect(a):
    """The client, and the local cluster it runs on (None for a given scheduler)."""
    from distributed import Client, LocalCluster

    if a.scheduler:
        try:
            return Client(a.scheduler, timeout=a.connect_timeout), None
        except (OSError, TimeoutError, ValueError) as e:
            raise Failure("cannot connect to the scheduler at %s: %s" % (a.scheduler, e))
    cluster = LocalCluster(n_workers=a.local_workers, threads_per_worker=1,
                           processes=not a.local_in_process, dashboard_address=None)
    return Client(cluster), cluster


def run_parts(client, a, qvrn, args, part_paths, token):
    """Submits the parts and waits for all of them; the first failure cancels the rest."""
    from distributed import as_completed

    cwd = os.getcwd()
    futures = [client.submit(run_part, qvrn, args, k, a.parts, cwd, part_paths[k - 1],
                             key="qvrn-part-%d-of-%d-%s" % (k, a.parts, token), pure=False)
               for k in range(1, a.parts + 1)]
    try:
        for future in as_completed(futures):
            r = future.result()
            if r["status"] == 0:
                continue
            client.cancel(futures)
            where = "part %d of %d" % (r["part"], a.parts)
            if r["status"] is None:
                raise Failure("%s failed: %s" % (where, r["message"]))
            # qvrn's own usage status: the arguments are at fault, not the run.
            status = EXIT_USAGE if r["status"] == 2 else EXIT_FAILURE
            raise Failure("%s failed (qvrn exit status %d): %s" % (where, r["status"], r["message"]),
                          status)
    except BaseException:
        client.cancel(futures)
        raise
    return futures


def join(futures, part_paths, out):
    """Writes the parts to OUT in part order; returns the number of bytes written.

    qvrn writes the byte-order mark that --bom asks for at the start of every part, so a part
    after the first that starts with one while the first part does too repeats the mark of the
    whole output: it is left out, and the joined output equals the whole run."""
    total = 0
    with_bom = False
    for k, future in enumerate(futures, 1):
        if part_paths[k - 1] is None:
            data = future.result()["data"]
            future.release()
            if k == 1:
                with_bom = data.startswith(BOM)
            elif with_bom and data.startswith(BOM):
                data = data[len(BOM):]
            out.write(data)
            total += len(data)
            continue
        with open(part_paths[k - 1], "rb") as f:
            head = f.read(len(BOM))
            if k == 1:
                with_bom = head == BOM
            elif with_bom and head == BOM:
                head = b""
            out.write(head)
            total += len(head)
            while True:
                block = f.read(COPY_BLOCK)
                if not block:
                    break
                out.write(block)
                total += len(block)
    return total


def main(argv):
    a = parse(argv)
    # Dask's own log lines would bury the messages that matter here.
    os.environ.setdefault("DASK_LOGGING__DISTRIBUTED", "error")
    try:
        import distributed  # noqa: F401
    except ImportError:
        raise Failure("Dask is not installed: apt-get install python3-distributed "
                      "(scripts/install-deps.sh does)")
    args = list(a.qvrn_args)
    if not has_option(args, None, "--seed"):
        seed = secrets.randbits(63)
        args += ["--seed", str(seed)]
        if not a.quiet:
            say("no --seed among qvrn's arguments; every part uses --seed %d" % seed)
    qvrn = find_qvrn(a.qvrn)
    if not a.scheduler and not os.access(qvrn, os.X_OK):
        raise Failure("no qvrn program at %s (give one with --qvrn)" % qvrn)

    token = uuid.uuid4().hex[:12]
    part_paths = [None] * a.parts
    if a.shared_dir:
        shared = os.path.abspath(a.shared_dir)
        part_paths = [os.path.join(shared, "qvrn-part-%s-%d-of-%d" % (token, k, a.parts))
                      for k in range(1, a.parts + 1)]
    to_stdout = a.output == "-"
    partial = None
    client = cluster = None
    try:
        client, cluster = connect(a)
        futures = run_parts(client, a, qvrn, args, part_paths, token)
        # A failed run leaves an existing output file as it was: the parts are joined into a
        # file beside it that replaces it once complete.
        if to_stdout:
            total = join(futures, part_paths, sys.stdout.buffer)
            sys.stdout.buffer.flush()
        else:
            folder = os.path.dirname(os.path.abspath(a.output))
            try:
                fd, partial = tempfile.mkstemp(prefix=".qvrn-dask-", dir=folder)
                mask = os.umask(0)
                os.umask(mask)
                os.fchmod(fd, 0o666 & ~mask)  # as a file qvrn writes, not private to its owner
                with os.fdopen(fd, "wb") as out:
                    total = join(futures, part_paths, out)
                os.replace(partial, a.output)
                partial = None
            except OSError as e:
                raise Failure("cannot write %s: %s" % (a.output, e.strerror))
        if not a.quiet:
            say("%d parts joined into %s (%d bytes)"
                % (a.parts, "standard output" if to_stdout else a.output, total))
        return EXIT_OK
    finally:
        for path in [partial] + part_paths:
            if path:
                try:
                    os.unlink(path)
                except OSError:
                    pass
        # The rows are joined by now: a slow shutdown of the cluster (a loaded machine) is no
        # concern of the run, and asyncio would report its timed-out steps on standard error.
        logging.getLogger("asyncio").setLevel(logging.CRITICAL)
        if client is not None:
            client.close(timeout=60)
        if cluster is not None:
            cluster.close(timeout=60)


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Failure as e:
        say(str(e))
        sys.exit(e.status)
    except BrokenPipeError:
        # The reader of standard output has all it wanted; nothing more goes to it.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(EXIT_OK)
    except KeyboardInterrupt:
        say("interrupted")
        sys.exit(EXIT_INTERRUPTED)
