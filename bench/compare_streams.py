"""Plays the same redirected inputs through two builds of the game and checks
that they agree byte for byte: the output, the exit status and the unread
rest of the input file (where each left the shared file offset).

Usage: python3 bench/compare_streams.py BASE_GAME GAME [CORPUS_FOLDER...]

BASE_GAME is a build to compare with (say, of an earlier commit); GAME the
one under test. Every input runs under two frozen clocks (faketime, with the
monotonic clock left running), so that both draw the same secret. Each file
of a corpus folder given (say, fuzz/corpus/whole_game, or the corpus a run
of the whole-game fuzzer grew) is one input more; those are counted, and
only a difference is printed. Prints one line per case and ends with status
1 when any differs."""
import os
import random
import subprocess
import sys
import tempfile

CLOCKS = ("2026-12-22 00:00:00", "2027-03-14 15:09:26")
MIDNIGHT_SECRET = b"7641"  # the secret drawn with the clock at the first


def lines(count, line, end=b"\r\n"):
    return (line + end) * count


def random_binary(seed, size, leave_out=b""):
    chooser = random.Random(seed)
    values = [b for b in range(256) if b not in leave_out]
    return bytes(chooser.choice(values) for _ in range(size))


def mixed_lines(seed, count=20_000):
    """Lines of quotes, commas, tabs, control bytes and digits, of the
    lengths around the editor's groups and its limit, with CR LF, LF or CR
    ends; a few guesses are among them, and the secret drawn at midnight
    ends them."""
    chooser = random.Random(seed)
    pieces = [b'"', b",", b"\t", b"\x00", b"\x01", b"\x07", b"\x08", b"\x0b", b"\x0c", b"\x1b",
              b"\x7f", b"\xff", b" ", b"1", b"2", b"9", b"a", b"\xa0"]
    lengths = [0, 1, 4, 15, 16, 17, 255, 256, 300]
    out = []
    for _ in range(count):
        kind = chooser.randrange(10)
        if kind == 0:
            line = chooser.choice([b"1234", b"5678", b"1123", b"0123", b" 12"])
        else:
            n = chooser.choice(lengths)
            line = b"".join(chooser.choice(pieces) for _ in range(n))
        out.append(line + chooser.choice([b"\r\n", b"\n", b"\r"]))
    return b"".join(out) + MIDNIGHT_SECRET + b"\r\nrest\r\n"


def cases():
    return [
        ("200,000 lines 123", lines(200_000, b"123")),
        ("200,000 lines abcd, CR LF", lines(200_000, b"abcd")),
        ("200,000 lines abcd, LF", lines(200_000, b"abcd", b"\n")),
        ("200,000 lines abcd, CR LF, then the midnight secret",
         lines(200_000, b"abcd") + MIDNIGHT_SECRET + b"\r\nmore\r\n"),
        ("200,000 lines abcd, LF, then the midnight secret",
         lines(200_000, b"abcd", b"\n") + MIDNIGHT_SECRET + b"\nmore\n"),
        ("random binary, seed 1, 1 MB", random_binary(1, 1 << 20)),
        ("random binary, seed 2, 64 KB", random_binary(2, 1 << 16)),
        ("random binary without the break byte 3, 1 MB", random_binary(3, 1 << 20, b"\x03")),
        ("20,000 mixed lines, seed 1", mixed_lines(1)),
        ("20,000 mixed lines, seed 2", mixed_lines(2)),
        ("a 1,000,000-character line", b"7" * 1_000_000 + b"\r\n0\r\n"),
        ("a 1,000,000-character line, no end", b"12" * 500_000),
    ]


def play(game, clock, data):
    """The output, the exit status and the unread rest of the input file."""
    with tempfile.TemporaryFile() as source, tempfile.TemporaryFile() as sink:
        source.write(data)
        source.seek(0)
        env = dict(os.environ, FAKETIME_DONT_FAKE_MONOTONIC="1")
        status = subprocess.run(["faketime", "-f", clock, game], stdin=source, stdout=sink,
                                env=env, timeout=120).returncode
        unread = data[source.tell():]
        sink.seek(0)
        return sink.read(), status, unread


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def differences(expected, got):
    problems = []
    for what, a, b in zip(("output", "status", "unread rest"), expected, got):
        if a == b:
            continue
        if isinstance(a, bytes):
            at = first_difference(a, b)
            problems.append(f"{what} differs at byte {at} ({len(a)} / {len(b)} bytes: "
                            f"{a[at:at + 24]!r} / {b[at:at + 24]!r})")
        else:
            problems.append(f"{what} {a} / {b}")
    return problems


def corpus_cases(folders):
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    yield f"{folder}/{name}", f.read()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    base, game, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
    failed = ran = 0
    for clock in CLOCKS:
        for name, data in cases():
            expected = play(base, clock, data)
            problems = differences(expected, play(game, clock, data))
            verdict = "same" if not problems else "DIFFERS: " + "; ".join(problems)
            print(f"{clock}  {name}: {len(expected[0]):,} bytes out, status {expected[1]}, "
                  f"{len(expected[2]):,} unread; {verdict}", flush=True)
            failed += bool(problems)
            ran += 1
        corpus_failed = corpus_ran = 0
        for name, data in corpus_cases(folders):
            problems = differences(play(base, clock, data), play(game, clock, data))
            if problems:
                print(f"{clock}  {name}: DIFFERS: " + "; ".join(problems), flush=True)
            corpus_failed += bool(problems)
            corpus_ran += 1
        if folders:
            print(f"{clock}  corpus: {corpus_ran} inputs, {corpus_failed} differ", flush=True)
        failed += corpus_failed
        ran += corpus_ran
    print(f"{failed} of {ran} cases differ")
    sys.exit(1 if failed else 0)


main()
