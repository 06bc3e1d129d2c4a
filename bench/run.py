"""Whole-process benchmarks of the game, each beside its floor in one run.

Prints a table of measurements, the ratio to the floor where there is one,
and the goal, with "met" or "NOT MET" on every row that has a goal.

Arguments: the Release build folder, which holds the floors; the folder of
the default build, as `make` builds it; and, when given, a folder with a
game built with profile-guided optimisation.

The stream rows feed the game through a file. The throughput rows run game
and floor in interleaved pairs under the same frozen-clock preload
(faketime), for CR LF and for LF line ends; their ratio is that of the
medians of the wall times, the worse line end's, with the processor times'
beside it. Where valgrind is installed, callgrind counts the instructions a
line, from the difference between a short and a long run so that start-up
drops out. The terminal rows start the game, and the floor program
terminal_floor, each in its own session on a pseudo-terminal of 80 x 25 that
is its controlling terminal, with TERM=xterm-256color and LANG=C.UTF-8; this
script plays the terminal."""
import fcntl
import os
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

BUILD = sys.argv[1]
GAME = os.path.join(BUILD, "bulls-and-cows")
DEFAULT_GAME = os.path.join(sys.argv[2], "bulls-and-cows") if len(sys.argv) > 2 else None
PGO_GAME = os.path.join(sys.argv[3], "bulls-and-cows") if len(sys.argv) > 3 else None
FLOOR = os.path.join(BUILD, "bench", "stream_floor")
TERMINAL_FLOOR = os.path.join(BUILD, "bench", "terminal_floor")

BANNER = "***************************** Быки и коровы *********************************"
INSTRUCTION = "Отгадайте строку из 4 символов: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9"
OPENING = (BANNER + "\r\n\r\n" + INSTRUCTION + "\r\n").encode("cp866")
REFUSAL = "Повторите ввод\r\n".encode("cp866")
GIVE_UP = "Вы сдаётесь\r\n".encode("cp866")
# A score line with one-digit counts; every score line has its length.
SCORE = "Быки: 0       Коровы: 0"

COLUMNS, ROWS = 80, 25
TERMINAL_ENV = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "")}
QUIET = 0.02  # seconds without output that end a reaction to a key
ECHO_QUIET = 0.005  # the same between latency samples: a frame is one write
BACKSPACE = b"\x7f"  # what xterm sends for Backspace
PROMPT = b"\n?"  # the first "?" of the screen, at the start of a row
DEVICE_ATTRIBUTES = b"\x1b[c"  # the query every xterm-like terminal answers
XTERM_ATTRIBUTES = b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"  # as xterm answers it

rows = []
started = []  # every program started on a pseudo-terminal, ended at exit


def goal_row(what, measured, ratio, goal, met):
    rows.append((what, measured, ratio, goal, "met" if met else "NOT MET"))


def info_row(what, measured, ratio, note):
    rows.append((what, measured, ratio, note, ""))


# Streams ----------------------------------------------------------------

# The stream rows run the game and its floor under the same preload, with the
# clock frozen at a moment whose secret is known, so that a run of refused
# lines can end with the secret and the game ends there.
FROZEN = "2026-12-22 00:00:00"
SECRET = b"7641"
WIN = "Вы угадали за 1 ход\r\n".encode("cp866")
LINE_ENDS = ((b"\r\n", "CR LF"), (b"\n", "LF"))
os.environ["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"  # the tools' own timers run


def frozen(command):
    return ["faketime", "-f", FROZEN] + command


def run(command, data):
    """Runs a command from an input file to an output file, so that the time
    is the program's own; gives the wall seconds, the processor seconds (user
    and system, of the command and what it waited for) and the output."""
    with tempfile.TemporaryFile() as source, tempfile.TemporaryFile() as sink:
        source.write(data)
        source.seek(0)
        start = time.perf_counter()
        child = subprocess.Popen(command, stdin=source, stdout=sink, start_new_session=True)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        sink.seek(0)
        return seconds, usage.ru_utime + usage.ru_stime, sink.read()


def peak_rss(command, data):
    """Peak resident memory of one run, in KiB, as /usr/bin/time reports it
    (a child forked from this interpreter would count the interpreter too)."""
    with tempfile.TemporaryFile() as source:
        source.write(data)
        source.seek(0)
        report = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdin=source,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)
        return int(report.stderr.split()[-1])


def refused_guesses(count):
    return b"123\r\n" * count + b"0\r\n"


def refused_lines(count, end=b"\r\n"):
    """`count` lines "abcd", each refused, then the secret, which ends the
    game."""
    return (b"abcd" + end) * count + SECRET + end


def without_restarts(output):
    """The output with the openings of restarts taken off: a draw below 1000
    starts the game again, which on a stream prints the opening once more."""
    while output.startswith(OPENING + OPENING):
        output = output[len(OPENING):]
    return output


def best_of_both(times, game, floor, data):
    """The best time and the output of each command, the two run in turn, so
    that a busy moment of the machine falls on both alike."""
    best = [None, None]
    outputs = [b"", b""]
    for _ in range(times):
        for i, command in enumerate((game, floor)):
            seconds, _, outputs[i] = run(command, data)
            best[i] = seconds if best[i] is None else min(best[i], seconds)
    return best[0], outputs[0], best[1], outputs[1]


PAIRS = 21  # interleaved pairs behind each time ratio


def interleaved(pairs, first, second):
    """Runs the two (command, data) in turn; gives the median of the pairs'
    time ratios, the ratio of the best times, the best time of the first and
    the last output of each."""
    ratios, best = [], [None, None]
    outputs = [b"", b""]
    for _ in range(pairs):
        seconds = []
        for i, (command, data) in enumerate((first, second)):
            took, _, outputs[i] = run(command, data)
            seconds.append(took)
            best[i] = took if best[i] is None else min(best[i], took)
        ratios.append(seconds[0] / seconds[1])
    return statistics.median(ratios), best[0] / best[1], best[0], outputs


class Medians:
    """The medians of the wall and processor times of a game and its floor
    on one input, and the last output of each."""

    def __init__(self, times, outputs):
        self.wall = {who: statistics.median(t[0]) for who, t in times.items()}
        self.cpu = {who: statistics.median(t[1]) for who, t in times.items()}
        self.wall_ratio = self.wall["game"] / self.wall["floor"]
        self.cpu_ratio = self.cpu["game"] / self.cpu["floor"]
        self.outputs = outputs
        self.same = outputs["game"] == outputs["floor"]


def timed_pairs(pairs, game, floor, inputs):
    """Runs game and floor in turn on each of the named inputs, `pairs`
    rounds of all of them, so that a busy moment of the machine falls on
    every input and on both programs alike; gives the Medians by name."""
    times = {name: {"game": ([], []), "floor": ([], [])} for name in inputs}
    outputs = {name: {} for name in inputs}
    for _ in range(pairs):
        for name, data in inputs.items():
            for who, command in (("game", game), ("floor", floor)):
                wall, cpu, outputs[name][who] = run(command, data)
                times[name][who][0].append(wall)
                times[name][who][1].append(cpu)
    return {name: Medians(times[name], outputs[name]) for name in inputs}


def instructions(command, data):
    """Instructions the command executes on the input, counted by callgrind
    in every process it starts (the preload's wrapper and the program)."""
    with tempfile.TemporaryFile() as source:
        source.write(data)
        source.seek(0)
        report = subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes",
                                 "--callgrind-out-file=/dev/null"] + command,
                                stdin=source, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, start_new_session=True)
    found = re.findall(rb"Collected : (\d+)", report.stderr)
    if not found:
        raise RuntimeError(f"no count from callgrind: {report.stderr[-300:]!r}")
    return sum(int(count) for count in found)


def instructions_a_line(command, make_input, short=20_000, long=200_000):
    """Instructions a line: the difference between runs of `long` and `short`
    lines, so that start-up and exit drop out. None without valgrind."""
    if shutil.which("valgrind") is None:
        return None
    extra = instructions(command, make_input(long)) - instructions(command, make_input(short))
    return extra / (long - short)


def per_line(count):
    return "no valgrind" if count is None else f"{count:,.0f} instr/line"


def floor_command(folder, answer=WIN, secret=SECRET):
    """The floor, with the texts it writes in files of the folder."""
    paths = []
    for name, content in (("opening", OPENING), ("refusal", REFUSAL), ("answer", answer)):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(content)
        paths.append(path)
    return [FLOOR] + paths + [secret.decode()]


def stream_throughput(label, game, goal):
    """Refused lines through the game beside the floor writing the same
    bytes, both under the frozen clock, for each line end. The ratio of the
    medians of the wall times, the worse line end's, is judged when `goal`
    is set; the processor times' ratio is shown beside it."""
    lines = 200_000
    with tempfile.TemporaryDirectory() as folder:
        floor = frozen(floor_command(folder))
        inputs = {name: refused_lines(lines, end) for end, name in LINE_ENDS}
        timed = timed_pairs(PAIRS, frozen([game]), floor, inputs)
        worst = max(timed, key=lambda name: timed[name].wall_ratio)
        end = dict((n, e) for e, n in LINE_ENDS)[worst]
        floor_count = instructions_a_line(floor, lambda n: refused_lines(n, end))
    game_count = instructions_a_line(frozen([game]), lambda n: refused_lines(n, end))
    same_bytes = all(t.same and t.outputs["game"].endswith(WIN) for t in timed.values())
    w = timed[worst]
    measured = (f"{w.wall['game'] * 1000:.1f} ms wall, {w.cpu['game'] * 1000:.1f} ms CPU, "
                f"{per_line(game_count)} (floor {w.wall['floor'] * 1000:.1f} / "
                f"{w.cpu['floor'] * 1000:.1f} ms, {per_line(floor_count)})")
    others = ", ".join(f"{name} {t.wall_ratio:.2f}" for name, t in timed.items())
    aim = "aim met" if w.wall_ratio <= 1.5 else "aim missed"
    ratio = (f"{w.wall_ratio:.2f} x floor wall ({others}), CPU {w.cpu_ratio:.2f} x; "
             f"medians of {PAIRS} pairs; {'same bytes' if same_bytes else 'OUTPUT DIFFERS'}"
             + (f"; {aim}" if goal else ""))
    what = f"stream, {label}: 200,000 refused lines, worse end {worst}"
    if goal:
        goal_row(what, measured, ratio, "wall <= 2 x floor (aim 1.5 x)",
                 w.wall_ratio <= 2 and same_bytes)
    else:
        info_row(what, measured, ratio, "no goal")


def long_line(game):
    """One long line beside the same bytes in short lines: the long one is
    taken in groups of 16, which must cost no more than whole lines do."""
    lines = 200_000
    short = refused_guesses(lines)
    long = b"1" * (len(short) - 5) + b"\r\n0\r\n"
    median, best, long_time, _ = interleaved(PAIRS, ([game], long), ([game], short))
    goal_row(f"long line: {len(long) - 5:,} bytes", f"{long_time * 1000:.1f} ms",
             f"{median:.2f} x the same bytes in short lines, median of {PAIRS} (best {best:.2f})",
             "<= 2 x", median <= 2)


def stream_startup():
    """A game given up at once through a file: nearly all of it is starting
    the program, beside the floor writing the same bytes and exiting."""
    data = refused_guesses(0)
    with tempfile.TemporaryDirectory() as folder:
        floor = floor_command(folder, GIVE_UP, b"0")
        game_time, game_out, floor_time, floor_out = best_of_both(100, [GAME], floor, data)
    same = without_restarts(game_out) == floor_out
    ratio = game_time / floor_time
    goal_row("start-up: a game given up at once, best of 100", f"{game_time * 1000:.2f} ms",
             f"{ratio:.2f} x floor ({floor_time * 1000:.2f} ms)", "<= 1.3 x floor",
             ratio <= 1.3 and same)


def stream_memory(game):
    """Peak resident memory for 20,000 and 200,000 refused lines under the
    frozen clock: the longer run may take at most 1 MB more."""
    small = peak_rss(frozen([game]), refused_lines(20_000))
    large = peak_rss(frozen([game]), refused_lines(200_000))
    with tempfile.TemporaryDirectory() as folder:
        floor = peak_rss(frozen(floor_command(folder)), refused_lines(200_000))
    goal_row("peak memory, 20,000 / 200,000 refused lines", f"{small} / {large} KiB",
             f"{large - small:+d} KiB (floor {floor} KiB)", "<= +1024 KiB", large - small <= 1024)


# The pseudo-terminal ------------------------------------------------------


class Terminal:
    """A program started in a new session whose controlling terminal is a new
    pseudo-terminal of 80 x 25; this side reads what it writes and types."""

    def __init__(self, command):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.started = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.execve(command[0], command, TERMINAL_ENV)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid = pid
        self.fd = master
        self.ended = False
        started.append(self)

    def read(self, timeout):
        """The bytes that arrive within the timeout: b"" when none do or the
        other side has closed."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return b""
        try:
            out = os.read(self.fd, 65536)
        except OSError:  # EIO: the program has ended
            return b""
        # Answered as xterm does, so that the program does not wait for it.
        for _ in range(out.count(DEVICE_ATTRIBUTES)):
            os.write(self.fd, XTERM_ATTRIBUTES)
        return out

    def read_until(self, marker, timeout=5.0):
        """Reads until the output holds the marker; gives the output and the
        moment the marker arrived."""
        out = b""
        end = time.perf_counter() + timeout
        while marker not in out:
            chunk = self.read(max(0.0, end - time.perf_counter()))
            if not chunk:
                raise RuntimeError(f"no {marker!r} from {self.pid}, got {out!r}")
            out += chunk
        return out, time.perf_counter()

    def reaction(self, first_timeout=2.0):
        """Everything written from now until the output goes quiet."""
        out = self.read(first_timeout)
        while out:
            chunk = self.read(QUIET)
            if not chunk:
                break
            out += chunk
        return out

    def type(self, key):
        os.write(self.fd, key)
        return self.reaction()

    def echo_time(self, key):
        """Seconds from writing the key to the first byte of the answer, which
        is then read to its end."""
        start = time.perf_counter()
        os.write(self.fd, key)
        first = self.read(2.0)
        seconds = time.perf_counter() - start
        if not first:
            raise RuntimeError(f"no echo of {key!r} from {self.pid}")
        self.reaction(ECHO_QUIET)
        return seconds

    def processor_ticks(self):
        """utime + stime of the program, in clock ticks."""
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def wakeups(self):
        """Context switches of the program so far: each is a sleep ended."""
        with open(f"/proc/{self.pid}/status") as f:
            lines = [line.split() for line in f]
        names = ("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")
        return sum(int(v[1]) for v in lines if v and v[0] in names)

    def kill(self):
        if self.ended:
            return
        os.kill(self.pid, signal.SIGKILL)
        self.wait()

    def wait(self, timeout=5.0):
        """Drains the output until the program ends; gives its exit status."""
        end = time.perf_counter() + timeout
        while time.perf_counter() < end:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                os.close(self.fd)
                self.ended = True
                return os.waitstatus_to_exitcode(status)
            self.read(0.01)
        raise RuntimeError(f"{self.pid} did not end")


def utf8(text):
    return text.encode("utf-8")


def teletype(lines):
    """The bytes a plain teletype writes for these lines: UTF-8, CR LF between
    them, trailing blanks dropped (the last line is written whole, since the
    cursor stands after it)."""
    *full, last = lines
    return b"".join(utf8(line.rstrip()) + b"\r\n" for line in full) + utf8(last)


def median_ms(samples):
    return statistics.median(samples) * 1000


def p95_ms(samples):
    return statistics.quantiles(samples, n=20)[-1] * 1000


def ms(value):
    return f"{value:.2f} ms"


def first_frame():
    """The game's opening frame, up to and with its prompt, as the terminal
    gets it; the floor writes these very bytes."""
    game = Terminal([GAME])
    frame, _ = game.read_until(PROMPT)
    frame += game.reaction(QUIET)
    game.kill()
    return frame


def startup(frame, samples=25):
    """Time from fork to the prompt on the terminal, game and floor started in
    turn."""
    times = {GAME: [], TERMINAL_FLOOR: []}
    for _ in range(samples):
        for command in ([GAME], [TERMINAL_FLOOR, frame]):
            program = Terminal(command)
            _, arrived = program.read_until(PROMPT)
            times[command[0]].append(arrived - program.started)
            program.kill()
    game, floor = median_ms(times[GAME]), median_ms(times[TERMINAL_FLOOR])
    goal_row("startup to the first prompt (pty), median", ms(game),
             f"{game / floor:.2f} x floor ({ms(floor)})", "<= 2 x floor", game <= 2 * floor)


def echo_latency(game, floor, samples=300):
    """Key to echo, a digit typed at the end of the line and taken back with
    Backspace, game and floor in turn."""
    game_times, floor_times = [], []
    for i in range(samples):
        digit = str(1 + i % 9).encode()
        game_times.append(game.echo_time(digit))
        game.echo_time(BACKSPACE)
        floor_times.append(floor.echo_time(digit))
    median, p95 = median_ms(game_times), p95_ms(game_times)
    goal_row("key to echo, median / p95", f"{ms(median)} / {ms(p95)}",
             f"{median / median_ms(floor_times):.2f} x floor ({ms(median_ms(floor_times))}"
             f" / {ms(p95_ms(floor_times))})", "median < 2 ms", median < 2.0)


def enter_guess(game, guess=b"1123"):
    """Types a guess that gets a score line and gives what Enter on it
    brings; a guess with a repeated digit is never the secret, so the game
    goes on."""
    for key in guess:
        game.type(bytes([key]))
    out = game.type(b"\r")
    if utf8("Быки:") not in out or utf8("Коровы:") not in out:
        raise RuntimeError(f"no score line after Enter: {out!r}")
    return out


def score_enter(game, guess=b"1123"):
    """Enter on a guess that gets a score line. Gives the screen's lines from
    the guess down, for the repaint's floor."""
    out = enter_guess(game, guess)
    # The guess's row ends, the score line, a blank line, the prompt.
    floor = len(b"\r\n" + teletype([SCORE, "", "? "]))
    info_row("bytes for Enter with a score line", f"{len(out)} bytes",
             f"{len(out) / floor:.2f} x floor ({floor})", "no goal set")
    return ["? " + guess.decode(), SCORE, "", "? "]


def full_repaint(game, lines_below):
    """A resize to the same size makes the game draw its whole screen again."""
    fcntl.ioctl(game.fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    os.kill(game.pid, signal.SIGWINCH)
    out = game.reaction()
    if utf8(BANNER) not in out:
        raise RuntimeError(f"no repaint after a resize: {out!r}")
    clear = b"\x1b[H\x1b[2J"
    floor = len(clear + teletype([BANNER, "", INSTRUCTION, ""] + lines_below))
    info_row("bytes for a full repaint", f"{len(out)} bytes",
             f"{len(out) / floor:.2f} x floor ({floor})", "no goal set")


def scroll_enter(game):
    """Enter on a guess once the window is full: its three new rows scroll
    the terminal, and each row that leaves the top goes into its scrollback.
    The floor is a teletype's, whose line feeds at the bottom scroll."""
    for _ in range(ROWS // 3):  # the window fills up
        enter_guess(game)
    out = enter_guess(game)
    floor = len(b"\r\n" + teletype([SCORE, "", "? "]))
    info_row("bytes for Enter that scrolls 3 rows", f"{len(out)} bytes",
             f"{len(out) / floor:.2f} x floor ({floor})", "no goal set")


def idle_processor(game, floor, seconds=2.0):
    """Processor time and wakeups while both wait at their prompt."""
    before = [(p.processor_ticks(), p.wakeups()) for p in (game, floor)]
    time.sleep(seconds)
    after = [(p.processor_ticks(), p.wakeups()) for p in (game, floor)]
    tick_ms = 1000 / os.sysconf("SC_CLK_TCK")
    (game_ms, game_wakes), (floor_ms, floor_wakes) = [
        ((a[0] - b[0]) * tick_ms, a[1] - b[1]) for a, b in zip(after, before)]
    goal_row(f"processor time idle at the prompt, {seconds:.0f} s",
             f"{game_ms:.0f} ms, {game_wakes} wakeups",
             f"floor {floor_ms:.0f} ms, {floor_wakes} wakeups",
             f"<= {tick_ms:.0f} ms (1 tick), 0 wakeups", game_ms <= tick_ms and game_wakes == 0)


def typed_at_end(game, count=100):
    """Bytes for each character typed at the end of the line, the row's end
    and the wrap included; ends by taking the line back."""
    sizes = [len(game.type(str(1 + i % 9).encode())) for i in range(count)]
    worst = max(sizes)
    at = sizes.index(worst) + 1
    goal_row(f"bytes per character typed at the line's end ({count})",
             f"median {statistics.median(sizes):.0f}, max {worst} (char {at})",
             f"{worst:.0f} x floor (1)", "<= 8 bytes", worst <= 8)
    for _ in range(count):
        game.type(BACKSPACE)


def give_up(game):
    """Ends the game as a player does: "0", Enter, a key; checks the status."""
    game.type(b"0")
    out = game.type(b"\r")
    if utf8("Вы сдаётесь") not in out:
        raise RuntimeError(f"no give-up text: {out!r}")
    os.write(game.fd, b" ")
    status = game.wait()
    if status != 0:
        raise RuntimeError(f"the game ended with status {status}")


def terminal_rows():
    frame = first_frame()
    startup(frame)
    game = Terminal([GAME])
    floor = Terminal([TERMINAL_FLOOR, frame])
    for program in (game, floor):
        program.read_until(PROMPT)
        program.reaction(QUIET)
    echo_latency(game, floor)
    idle_processor(game, floor)
    floor.kill()
    typed_at_end(game)
    full_repaint(game, score_enter(game))
    scroll_enter(game)
    give_up(game)


def print_table():
    head = ("what", "measured", "ratio", "goal", "")
    width = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
    for r in [head] + rows:
        print("  ".join(cell.ljust(width[i]) for i, cell in enumerate(r)).rstrip())


def main():
    try:
        if DEFAULT_GAME:
            stream_throughput("default build", DEFAULT_GAME, True)
        stream_throughput("Release build", GAME, not DEFAULT_GAME)
        if PGO_GAME:
            stream_throughput("Release build with PGO", PGO_GAME, False)
        long_line(DEFAULT_GAME or GAME)
        stream_startup()
        stream_memory(DEFAULT_GAME or GAME)
        terminal_rows()
    finally:
        for program in started:
            program.kill()
    print("C++ runtime:", "static" if "STATIC_RUNTIME:BOOL=ON" in open(BUILD + "/CMakeCache.txt").read() else "shared")
    print_table()


main()
