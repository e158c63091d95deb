#!/usr/bin/env python3
# The differential runner: every case of a corpus evaluated by the ryx-host of two builds, and a
# report of the cases whose answers differ. A developer's tool, written in Python 3 (the
# standard library only) for its subprocess and thread pool; scripts/differential starts it.
#
#   run.py OLD_BUILD_DIR NEW_BUILD_DIR [CORPUS] [--report FILE] [--jobs N] [--batch N]
#          [--timeout SECONDS] [--memory MB] [--answers FILE]
#
# The corpus holds one case a line: one calculation, or several separated by tabs, which run in
# that order in one ryx-host (so that a schema change made at the idle time after one is there
# for the next). A line that starts with "#" is a comment; "# section: NAME" names the cases
# below it in the report. Every case runs on a fresh in-memory demo solution with a temporary
# HOME of its own. A case of one calculation that can change nothing (no statement that changes
# records or the schema, no plug-in function but RyxTavrel_ExecuteSQL, no $variable, which may
# outlive its calculation) shares a ryx-host with other such cases, which keeps it as independent
# as a process of its own; a batch whose process ends early or writes to standard error runs its
# cases again, so that each answer (or failure) belongs to its case alone.
#
# A calculation that gives no answer within --timeout seconds is stopped, and so is a ryx-host
# that takes more than --memory megabytes: such a case answers "[ryx-host gave no answer in N s
# and was stopped]" (whatever it printed before it, which depends on when it was stopped, is left
# out), and one that ends by a signal answers which. The report counts them as their own kinds of
# answer (timeout, crash), so a statement that never ends or ends the process is one difference
# among others, not a run that never ends.
#
# Exit status: 0 when no case differs, 1 when some do, 2 for a wrong command line.

import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# Seconds without an answer before a calculation is stopped, and megabytes of address space a
# ryx-host may take, unless the command line says otherwise.
DEFAULT_TIMEOUT = 60
DEFAULT_MEMORY = 2048
# Words of statements that change records or the schema; a calculation naming one runs alone.
CHANGE_WORDS = re.compile(r"\b(INSERT|UPDATE|DELETE|CREATE|DROP|ALTER|TRUNCATE)\b", re.IGNORECASE)
# A plug-in function other than the plain SQL one may keep state (stored rows, preferences).
STATEFUL_PLUGIN_CALL = re.compile(r"RyxTavrel_(?!ExecuteSQL\s*\()", re.IGNORECASE)
# A $variable may outlive its calculation in the session.
VARIABLE = re.compile(r"\$")
SESSION_END = re.compile(r"\nSession -?\d+ ended; plug-in shut down\.\n$")
TIMEOUT_NOTE = re.compile(r"\[ryx-host gave no answer in \d+ s and was stopped\]")
CRASH_NOTE = re.compile(r"\[ryx-host was ended by signal ")


class Case:
    def __init__(self, number, line_number, section, calculations):
        self.number = number
        self.line_number = line_number
        self.section = section
        self.calculations = calculations

    def batchable(self):
        if len(self.calculations) != 1:
            return False
        calc = self.calculations[0]
        return not (CHANGE_WORDS.search(calc) or STATEFUL_PLUGIN_CALL.search(calc) or VARIABLE.search(calc))


class RunError(Exception):
    """A run that cannot be made: a build or corpus that is not usable."""


def read_corpus(path):
    cases = []
    section = "(none)"
    with open(path, encoding="utf-8") as f:
        for line_number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip():
                continue
            if line.startswith("#"):
                m = re.match(r"#\s*section:\s*(.*\S)", line)
                if m:
                    section = m.group(1)
                continue
            calculations = [c for c in line.split("\t") if c.strip()]
            if any(c == "quit" for c in calculations):
                raise RunError(f"{path}:{line_number}: a calculation reading \"quit\" would end ryx-host's input")
            cases.append(Case(len(cases) + 1, line_number, section, calculations))
    return cases


def run_process(command, stdin, env, cwd, timeout):
    """Runs a command, feeding it stdin; stops it when its standard output stays silent for
    timeout seconds (ryx-host flushes each answer as it is given). Answers its standard output,
    standard error, exit status (negative for a signal) and whether it was stopped."""
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env, cwd=cwd)
    out, err = [], []
    last_output = [time.monotonic()]

    def feed():
        try:
            proc.stdin.write(stdin)
            proc.stdin.close()
        except OSError:
            pass  # It ended before reading all its input: its status tells why.

    def drain(stream, chunks, is_output):
        while True:
            chunk = stream.read1(65536)
            if not chunk:
                return
            chunks.append(chunk)
            if is_output:
                last_output[0] = time.monotonic()

    threads = [threading.Thread(target=feed, daemon=True),
               threading.Thread(target=drain, args=(proc.stdout, out, True), daemon=True),
               threading.Thread(target=drain, args=(proc.stderr, err, False), daemon=True)]
    for t in threads:
        t.start()
    stopped = False
    while True:
        try:
            proc.wait(timeout=0.5)
            break
        except subprocess.TimeoutExpired:
            if time.monotonic() - last_output[0] > timeout:
                proc.kill()
                proc.wait()
                stopped = True
                break
    for t in threads:
        t.join(timeout=10)
    return b"".join(out), b"".join(err), proc.returncode, stopped


def signal_name(status):
    try:
        return signal.Signals(-status).name
    except ValueError:
        return f"signal {-status}"


def run_host(host, calculations):
    """Runs the calculations in one ryx-host; answers the answers it gave (None for those it
    did not reach or did not finish), its standard error, a note on how it ended when that was
    not normal, and whether it was stopped for giving no answer in time."""
    home = tempfile.mkdtemp(prefix="ryx-diff-home-")
    try:
        env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8", TZ="UTC", LD_LIBRARY_PATH=host.library_path)
        stdin = "".join(c + "\n" for c in calculations).encode("utf-8")
        out, err, status, stopped = run_process(host.command(), stdin, env, home, host.timeout)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    note = None
    if stopped:
        note = f"[ryx-host gave no answer in {host.timeout} s and was stopped]"
    elif status is not None and status < 0:
        note = f"[ryx-host was ended by signal {signal_name(status)}]"
    text = out.decode("utf-8", errors="backslashreplace")
    answers = [None] * len(calculations)
    ended = bool(SESSION_END.search(text))
    positions = []
    pos = 0
    for calc in calculations:
        marker = "\n> " + calc + "\n"
        at = text.find(marker, pos)
        if at < 0:
            break
        positions.append((at, at + len(marker)))
        pos = at + len(marker)
    for i, (_, start) in enumerate(positions):
        if i + 1 < len(positions):
            answers[i] = text[start:positions[i + 1][0]]
        elif ended:
            answers[i] = text[start:SESSION_END.search(text).start()]
        elif stopped:
            # Each answer is flushed whole as it is given (and ends in a line break): a process
            # stopped while waiting for one has shown nothing after the calculation waited for.
            answers[i] = text[start:] or None
        else:
            # The last one reached, in a process that did not end normally: its answer may be cut.
            answers[i] = None
            if note is None:
                note = f"[ryx-host ended with status {status} before its session ended]"
            if text[start:].strip("\n"):
                note += "\n" + text[start:].rstrip("\n")
    answers = [a[:-1] if a is not None and a.endswith("\n") else a for a in answers]
    if status not in (0, 3, None) and note is None:
        note = f"[ryx-host ended with status {status}]"
    return answers, err.decode("utf-8", errors="backslashreplace"), note, stopped


def run_case_alone(host, case):
    answers, err, note, _ = run_host(host, case.calculations)
    parts = []
    for calc_index, answer in enumerate(answers):
        if answer is None:
            break
        parts.append(answer if len(answers) == 1 else f"[{calc_index + 1}] {answer}")
    if note:
        parts.append(note)
    if err:
        parts.append("[standard error] " + err.rstrip("\n"))
    return "\n".join(parts)


def run_batch(host, batch):
    """The answers of a batch of cases, each as if it ran alone."""
    answers, err, note, stopped = run_host(host, [c.calculations[0] for c in batch])
    results = {}
    for i, (case, answer) in enumerate(zip(batch, answers)):
        if err:
            results[case.number] = run_case_alone(host, case)
        elif answer is not None:
            results[case.number] = answer
        else:
            # The process ended or was stopped in this case. The cases share nothing: one that
            # gave no answer in time would give none alone either; one that ended the process
            # runs alone for an answer of its own; the ones after it run as a batch again.
            results[case.number] = note if stopped else run_case_alone(host, case)
            if i + 1 < len(batch):
                results.update(run_batch(host, batch[i + 1:]))
            break
    return results


PLUGIN_BUNDLE = os.path.join("plugin", "Ryx Tavrel.fmplugin")
HOST_LIBRARY = os.path.join("host", "sdk", "libryx_hostsdk.so")


class Host:
    """A copy of a build's ryx-host, its SDK library and the plug-in's bundle, taken as the run
    starts, so that a build made again while the run goes on changes none of its answers."""

    def __init__(self, build_dir, copy_root, timeout=DEFAULT_TIMEOUT, memory=DEFAULT_MEMORY, attempts=6, pause=10):
        self.timeout = timeout
        self.memory = memory
        for needed in ("host/cli/ryx-host", HOST_LIBRARY, PLUGIN_BUNDLE):
            if not os.path.exists(os.path.join(build_dir, needed)):
                raise RunError(f"{build_dir} is no build of ryx-host: {needed} is missing in it")
        # A build being linked as the run starts fails its copy's first calculation: wait and copy again.
        for attempt in range(attempts):
            try:
                self._copy(build_dir, copy_root)
                return
            except (RunError, OSError) as e:
                if attempt + 1 == attempts:
                    raise RunError(f"the ryx-host of {build_dir} does not run: {e}") from e
                shutil.rmtree(copy_root, ignore_errors=True)
                time.sleep(pause)

    def _copy(self, build_dir, copy_root):
        program = os.path.join(build_dir, "host", "cli", "ryx-host")
        os.makedirs(os.path.join(copy_root, "host", "sdk"))
        self.program = os.path.join(copy_root, "ryx-host")
        shutil.copy2(program, self.program)
        shutil.copy2(os.path.join(build_dir, HOST_LIBRARY), os.path.join(copy_root, HOST_LIBRARY))
        self.plugin = os.path.join(copy_root, PLUGIN_BUNDLE)
        shutil.copytree(os.path.join(build_dir, PLUGIN_BUNDLE), self.plugin, symlinks=True)
        # The library path comes before the programs' own run path, which names the build's folder.
        self.library_path = os.path.join(copy_root, "host", "sdk")
        built = max(os.path.getmtime(p) for p in (program, os.path.join(build_dir, HOST_LIBRARY),
                                                   os.path.join(self.plugin, "Contents", "MacOS", "Ryx Tavrel")))
        self.description = describe_build(build_dir, built)
        answers, err, note, _ = run_host(self, ["1 + 1"])
        if answers != ["2"]:
            raise RunError(f"its first calculation answered {answers} {note or ''} {err}".rstrip())

    def command(self):
        # The shell sets the limit of address space and gives way to ryx-host.
        return ["/bin/sh", "-c", 'ulimit -v "$0" && exec "$@"', str(self.memory * 1024),
                self.program, "--plugin", self.plugin]


def describe_build(build_dir, built):
    source = os.path.dirname(os.path.abspath(build_dir))
    try:
        commit = subprocess.run(["git", "-C", source, "log", "-1", "--format=%h %cI"], capture_output=True,
                                text=True, timeout=10).stdout.strip()
        if commit and subprocess.run(["git", "-C", source, "status", "--porcelain", "--untracked-files=no"],
                                     capture_output=True, text=True, timeout=10).stdout.strip():
            commit += " and changes not committed"
    except (OSError, subprocess.SubprocessError):
        commit = ""
    stamp = "%Y-%m-%d %H:%M:%S UTC"
    # A build older than its source's last commit answers for the source as it was then.
    return (f"{build_dir}, built {time.strftime(stamp, time.gmtime(built))}, copied {time.strftime(stamp, time.gmtime())}"
            + (f", source now at {commit}" if commit else ""))


def answer_kind(answer):
    """What an answer is, for the report's tally: a calculation stopped for taking too long, a
    process ended by a signal, an error, the host's "?", nothing, or a value."""
    if TIMEOUT_NOTE.search(answer):
        return "timeout"
    if CRASH_NOTE.search(answer):
        return "crash"
    lines = [line for line in answer.split("\n") if line.strip()]
    if any(re.match(r"(\[\d+\] )?(ERROR: |Error \d+: |\[ryx-host )", line) for line in lines):
        return "error"
    if lines and all(re.fullmatch(r"(\[\d+\] )?\?", line) for line in lines):
        return "?"
    return "value" if lines else "empty"


def indent(text):
    return "\n".join("    " + line for line in text.split("\n"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Differential of ryx-host's answers between two builds.")
    parser.add_argument("old", help="the build folder before (holding host/cli/ryx-host)")
    parser.add_argument("new", help="the build folder after")
    parser.add_argument("corpus", nargs="?", default=os.path.join(here, "corpus.txt"))
    parser.add_argument("--report", help="write the report here (default: standard output)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--batch", type=int, default=100, help="read-only cases sharing one ryx-host")
    parser.add_argument("--answers", help="also write every case with both answers here")
    parser.add_argument("--timeout", type=int, default=DEFAULT_TIMEOUT,
                        help=f"seconds a calculation may go without an answer (default {DEFAULT_TIMEOUT})")
    parser.add_argument("--memory", type=int, default=DEFAULT_MEMORY,
                        help=f"megabytes of address space a ryx-host may take (default {DEFAULT_MEMORY})")
    args = parser.parse_args()
    if min(args.jobs, args.batch, args.timeout, args.memory) < 1:
        parser.error("--jobs, --batch, --timeout and --memory take a positive number")

    cases = read_corpus(args.corpus)
    copies = tempfile.mkdtemp(prefix="ryx-diff-builds-")
    try:
        hosts = {side: Host(build, os.path.join(copies, side), args.timeout, args.memory)
                 for side, build in (("old", args.old), ("new", args.new))}
        return run(args, cases, hosts)
    finally:
        shutil.rmtree(copies, ignore_errors=True)


def run(args, cases, hosts):
    started = time.monotonic()

    batched = [c for c in cases if c.batchable()]
    alone = [c for c in cases if not c.batchable()]
    batches = [batched[i:i + args.batch] for i in range(0, len(batched), args.batch)]
    answers = {"old": {}, "new": {}}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {}
        # The cases alone are the slow ones: they go first, so the batches fill the pool's end.
        for case in alone:
            for side in ("old", "new"):
                futures[pool.submit(run_case_alone, hosts[side], case)] = (side, case.number)
        for batch in batches:
            for side in ("old", "new"):
                futures[pool.submit(run_batch, hosts[side], batch)] = (side, None)
        for future in concurrent.futures.as_completed(futures):
            side, number = futures[future]
            result = future.result()
            if number is None:
                answers[side].update(result)
            else:
                answers[side][number] = result
    elapsed = time.monotonic() - started

    differing = [c for c in cases if answers["old"][c.number] != answers["new"][c.number]]
    differing_numbers = {c.number for c in differing}
    by_section = {}
    for c in cases:
        total, diff = by_section.get(c.section, (0, 0))
        by_section[c.section] = (total + 1, diff + (c.number in differing_numbers))
    changes = {}
    for c in differing:
        change = f"{answer_kind(answers['old'][c.number])} -> {answer_kind(answers['new'][c.number])}"
        changes.setdefault(c.section, {}).setdefault(change, 0)
        changes[c.section][change] += 1

    lines = [
        "Differential of ryx-host's answers",
        f"OLD:     {hosts['old'].description}",
        f"NEW:     {hosts['new'].description}",
        f"Corpus:  {args.corpus}: {len(cases)} cases, {sum(len(c.calculations) for c in cases)} calculations "
        f"({len(batched)} in batches of up to {args.batch}, {len(alone)} alone)",
        f"Time:    {elapsed:.1f} s with {args.jobs} jobs",
        f"Differ:  {len(differing)} cases",
        "Stopped: " + "; ".join(
            f"{side} {sum(answer_kind(a) == 'timeout' for a in answers[side].values())} without an answer in "
            f"{args.timeout} s, {sum(answer_kind(a) == 'crash' for a in answers[side].values())} ended by a signal"
            for side in ("old", "new")),
        "",
        "Sections (cases, differing):",
    ]
    for section, (total, diff) in by_section.items():
        tally = ", ".join(f"{change} {count}" for change, count in sorted(changes.get(section, {}).items()))
        lines.append(f"  {section}: {total}, {diff}" + (f" ({tally})" if tally else ""))
    for c in differing:
        lines += ["", f"=== case {c.number} (line {c.line_number}, {c.section})"]
        for i, calc in enumerate(c.calculations):
            lines.append(("CALC:   " if len(c.calculations) == 1 else f"CALC {i + 1}: ") + calc)
        lines += ["OLD:", indent(answers["old"][c.number]), "NEW:", indent(answers["new"][c.number])]
    report = "\n".join(lines) + "\n"
    if args.answers:
        with open(args.answers, "w", encoding="utf-8") as f:
            for c in cases:
                old, new = answers["old"][c.number], answers["new"][c.number]
                f.write(f"=== case {c.number} ({c.section})\n" + "\n".join(c.calculations) + "\n")
                f.write(("SAME:\n" + indent(new)) if old == new else ("OLD:\n" + indent(old) + "\nNEW:\n" + indent(new)))
                f.write("\n")
    if args.report:
        tmp = args.report + ".part"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(report)
        os.replace(tmp, args.report)
        print("\n".join(lines[:7]))
    else:
        sys.stdout.write(report)
    return 1 if differing else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RunError, OSError) as e:
        print(f"differential: {e}", file=sys.stderr)
        sys.exit(2)
