#!/usr/bin/python3
"""Runs one qvrn run as N parts on a Dask distributed cluster and joins them, in part order,
into one output that equals the same run made on one machine, byte for byte.

usage: qvrn-dask.py --parts N [--scheduler ADDRESS] [--shared-dir DIR] [--qvrn PATH]
                    [-o FILE] [--quiet] -- QVRN_ARGUMENTS...

Each part is a task that runs `qvrn QVRN_ARGUMENTS --part K/N -o PART_FILE` in this folder
(the same folder must exist on every worker; relative rotate, settings and data set files are
read from it). With --dataset among the qvrn arguments each part writes a folder of one file
per table, and -o names the folder that gets each table's parts joined. Without --seed among
the qvrn arguments (and, for a data set, without a seed in its file) a seed is drawn here and
given to every part, so that the parts are slices of one run. Without --scheduler a local
cluster is started for the run. Part files are written to --shared-dir when given (a folder
every worker and this machine see at the same path) and joined from there; otherwise each
worker sends its part back.

Exit status: 0 success, 1 a failure while running (a part failed, no scheduler, the output
cannot be written), 2 bad usage (also when qvrn rejects its arguments), 130 interrupted.
Debian's python3-distributed provides Dask (scripts/install-deps.sh installs it).
"""

import argparse
import io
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


def run_part(qvrn, args, k, n, cwd, part_path, folder=False):
    """Task: makes part K of N with qvrn in the folder CWD. Writes it to PART_PATH, or, when
    that is None, to a temporary file whose bytes are sent back. With FOLDER qvrn writes a data
    set, one file per table, into the folder PART_PATH (or a temporary one whose files are sent
    back). Returns a dict with the part number, qvrn's exit status (None when it could not be
    started), its message on failure, the part's bytes or size and, for a folder, "files": the
    size of each file by name (and "data" the bytes of each by name when sent back). Runs on a
    worker, so it imports what it needs itself."""
    import os
    import shutil
    import subprocess
    import tempfile

    result = {"part": k, "status": None, "message": "", "data": None, "size": 0, "files": None}
    if not os.path.isdir(cwd):
        result["message"] = "no folder %s on worker %s" % (cwd, os.uname().nodename)
        return result
    sent_back = part_path is None
    if sent_back and folder:
        # qvrn creates the folder; an empty one inside a private folder is not there yet.
        holder = tempfile.mkdtemp(prefix="qvrn-part-")
        part_path = os.path.join(holder, "part")
    elif sent_back:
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
        if folder:
            try:
                names = sorted(os.listdir(part_path))
                result["files"] = {name: os.path.getsize(os.path.join(part_path, name))
                                   for name in names}
                if sent_back:
                    result["data"] = {}
                    for name in names:
                        with open(os.path.join(part_path, name), "rb") as f:
                            result["data"][name] = f.read()
            except OSError as e:
                # Not qvrn's failure: None tells the caller that the part could not be read.
                result["status"] = None
                result["message"] = "cannot read the folder qvrn wrote on worker %s: %s" % (
                    os.uname().nodename, e)
            return result
        if sent_back:
            with open(part_path, "rb") as f:
                result["data"] = f.read()
            result["size"] = len(result["data"])
        else:
            result["size"] = os.path.getsize(part_path)
        return result
    finally:
        if sent_back and folder:
            shutil.rmtree(holder, ignore_errors=True)
        elif sent_back:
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


def option_value(args, long):
    """The value of the last LONG option among the qvrn arguments (`LONG VALUE` or
    `LONG=VALUE`), or None."""
    value = None
    for i, a in enumerate(args):
        if a == long and i + 1 < len(args):
            value = args[i + 1]
        elif a.startswith(long + "="):
            value = a[len(long) + 1:]
    return value


def data_set_has_seed(path):
    """Whether the data set file at PATH gives a seed of its own, which every part then reads
    as qvrn does. A file that cannot be read here is refused: without knowing, the parts could
    each draw a seed of their own."""
    try:
        import tomllib
    except ImportError:
        raise Failure("reading the seed of a data set file needs Python 3.11 or later (tomllib); "
                      "or give --seed among qvrn's arguments")
    try:
        with open(path, "rb") as f:
            text = f.read()
    except OSError as e:
        raise Failure("cannot read the data set file %s: %s" % (path, e.strerror), EXIT_USAGE)
    if text.startswith(BOM):
        text = text[len(BOM):]
    try:
        table = tomllib.loads(text.decode("utf-8"))
    except (UnicodeDecodeError, tomllib.TOMLDecodeError) as e:
        raise Failure("the data set file %s cannot be read as TOML: %s" % (path, e), EXIT_USAGE)
    return "seed" in table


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
                    help="the joined output (default: standard output); with --dataset among "
                         "qvrn's arguments the folder of the joined files, one per table")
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
    a.dataset = None
    if has_option(a.qvrn_args, None, "--dataset"):
        a.dataset = option_value(a.qvrn_args, "--dataset")
        if not a.dataset:
            ap.error("--dataset among qvrn's arguments needs a data set file")
        for database in ("--sqlite", "--postgres"):
            if has_option(a.qvrn_args, None, database):
                ap.error("a data set is split into parts only as files: qvrn-dask.py cannot "
                         "load one into a database with %s; run qvrn --dataset %s %s ... "
                         "alone, or give -o DIR and load the joined files" % (
                             database, a.dataset, database))
        if has_option(a.qvrn_args, None, "--check"):
            ap.error("--check makes no data set to split: run qvrn --check --dataset %s alone"
                     % a.dataset)
        if a.output == "-":
            ap.error("a data set needs -o DIR: the folder of the joined files, one per table")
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
    """Submits the parts and waits for all of them; the first failure cancels the rest.
    Returns the futures, in part order, and for a data set the files each part wrote."""
    from distributed import as_completed

    cwd = os.getcwd()
    folder = a.dataset is not None
    futures = [client.submit(run_part, qvrn, args, k, a.parts, cwd, part_paths[k - 1], folder,
                             key="qvrn-part-%d-of-%d-%s" % (k, a.parts, token), pure=False)
               for k in range(1, a.parts + 1)]
    files = [None] * a.parts
    try:
        for future in as_completed(futures):
            r = future.result()
            if r["status"] == 0:
                files[r["part"] - 1] = r["files"]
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
    return futures, files


def append_part(out, source, first, with_bom):
    """Appends one part, bytes or the path of a file, to OUT. Returns the number of bytes
    written and whether the whole output starts with a byte-order mark.

    qvrn writes the byte-order mark that --bom asks for at the start of every part, so a part
    after the first that starts with one while the first part does too repeats the mark of the
    whole output: it is left out, and the joined output equals the whole run."""
    with (io.BytesIO(source) if isinstance(source, bytes) else open(source, "rb")) as f:
        head = f.read(len(BOM))
        if first:
            with_bom = head == BOM
        elif with_bom and head == BOM:
            head = b""
        out.write(head)
        total = len(head)
        while True:
            block = f.read(COPY_BLOCK)
            if not block:
                break
            out.write(block)
            total += len(block)
    return total, with_bom


def join(futures, part_paths, out):
    """Writes the parts to OUT in part order; returns the number of bytes written."""
    total = 0
    with_bom = False
    for k, future in enumerate(futures, 1):
        source = part_paths[k - 1]
        if source is None:
            source = future.result()["data"]
            future.release()
        written, with_bom = append_part(out, source, k == 1, with_bom)
        total += written
    return total


def same_file_names(files):
    """The names of the files every part of a data set wrote, which must be the same names."""
    names = sorted(files[0])
    for k, part in enumerate(files[1:], 2):
        missing = sorted(set(names) - set(part))
        extra = sorted(set(part) - set(names))
        if missing or extra:
            raise Failure("part %d of %d wrote other files than part 1 (%s): the parts are not "
                          "of one data set" % (k, len(files), "; ".join(
                              (["without " + ", ".join(missing)] if missing else []) +
                              (["with " + ", ".join(extra)] if extra else []))))
    return names


def join_files(futures, part_paths, names, folder):
    """Joins each data set file's parts, in part order, into a file of that name in FOLDER;
    returns the number of bytes written. The parts are read in part order, each once, so
    that only one part sent back through Dask is held here at a time."""
    total = 0
    with_bom = dict.fromkeys(names, False)
    for k, future in enumerate(futures, 1):
        if part_paths[k - 1] is None:
            sources = future.result()["data"]
            future.release()
        else:
            sources = {name: os.path.join(part_paths[k - 1], name) for name in names}
        for name in names:
            with open(os.path.join(folder, name), "wb" if k == 1 else "ab") as out:
                written, with_bom[name] = append_part(out, sources[name], k == 1, with_bom[name])
            total += written
    return total


def staging_folder(outdir):
    """A new folder for the joined files on OUTDIR's file system: inside OUTDIR when it exists,
    else beside it (its missing parents created, as qvrn creates them)."""
    where = outdir if os.path.isdir(outdir) else os.path.dirname(outdir)
    os.makedirs(where, exist_ok=True)
    staging = tempfile.mkdtemp(prefix=".qvrn-dask-", dir=where)
    mask = os.umask(0)
    os.umask(mask)
    os.chmod(staging, 0o777 & ~mask)  # as a folder qvrn creates, not private to its owner
    return staging


def put_in_place(staging, names, outdir):
    """Puts the complete files of STAGING in OUTDIR: the folder itself takes OUTDIR's place when
    there is none, else each file replaces the one of its name in OUTDIR (other files stay)."""
    if not os.path.isdir(outdir):
        os.rename(staging, outdir)
        return
    for name in names:
        if os.path.isdir(os.path.join(outdir, name)):
            raise Failure("cannot write %s: a folder of that name is there"
                          % os.path.join(outdir, name))
    for name in names:
        os.replace(os.path.join(staging, name), os.path.join(outdir, name))
    os.rmdir(staging)


def remove(path):
    if path and os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, ignore_errors=True)
    elif path:
        try:
            os.unlink(path)
        except OSError:
            pass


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
    if not has_option(args, None, "--seed") and not (a.dataset and data_set_has_seed(a.dataset)):
        seed = secrets.randbits(63)
        args += ["--seed", str(seed)]
        if not a.quiet:
            say("no --seed among qvrn's arguments%s; every part uses --seed %d"
                % (" nor in %s" % a.dataset if a.dataset else "", seed))
    qvrn = find_qvrn(a.qvrn)
    if not a.scheduler and not os.access(qvrn, os.X_OK):
        raise Failure("no qvrn program at %s (give one with --qvrn)" % qvrn)
    outdir = os.path.abspath(a.output) if a.dataset else None
    if outdir and os.path.exists(outdir) and not os.path.isdir(outdir):
        raise Failure("cannot write the data set into %s: it is a file, not a folder" % a.output)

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
        futures, files = run_parts(client, a, qvrn, args, part_paths, token)
        # A failed run leaves an existing output as it was: the parts are joined into a file
        # (or, for a data set, a folder) beside it that takes its place once complete.
        if a.dataset:
            names = same_file_names(files)
            try:
                partial = staging_folder(outdir)
                total = join_files(futures, part_paths, names, partial)
                put_in_place(partial, names, outdir)
                partial = None
            except OSError as e:
                raise Failure("cannot write %s: %s" % (a.output, e.strerror))
        elif to_stdout:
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
            if a.dataset:
                say("%d parts joined into %s (%d files, %d bytes)"
                    % (a.parts, a.output, len(names), total))
            else:
                say("%d parts joined into %s (%d bytes)"
                    % (a.parts, "standard output" if to_stdout else a.output, total))
        return EXIT_OK
    finally:
        for path in [partial] + part_paths:
            remove(path)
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
