/* The floor for stream throughput: the least work that writes the same bytes
   as the game for a run of refused guesses ending in the secret. It reads the
   input in blocks of 64 KB and, for each line (ended by CR, LF or CR LF),
   writes the prompt, the echo and the answer: the refusal, or the win text
   for the secret, after which it stops. Its output goes through one buffer of
   64 KB, written out when full and before every read, as a program that
   prompts must do before it reads on. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char out[1 << 16];
static size_t used;

static void flush(void) {
  size_t done = 0;
  while (done < used) {
    ssize_t n = write(1, out + done, used - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  used = 0;
}

static void put(const char* bytes, size_t n) {
  if (used + n > sizeof out) flush();
  memcpy(out + used, bytes, n);
  used += n;
}

static size_t slurp(const char* path, char* to, size_t room) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  size_t n = fread(to, 1, room, file);
  fclose(file);
  return n;
}

int main(int argc, char** argv) {
  /* argv[1]: the opening; argv[2]: the refusal; argv[3]: the win text, each a
     file; argv[4]: the secret */
  if (argc < 5) return 2;
  char head[4096], again[256], won[256];
  size_t headSize = slurp(argv[1], head, sizeof head);
  size_t againSize = slurp(argv[2], again, sizeof again);
  size_t wonSize = slurp(argv[3], won, sizeof won);
  const char* secret = argv[4];
  size_t secretSize = strlen(secret);
  put(head, headSize);
  char line[256];
  size_t lineSize = 0;
  int afterCarriageReturn = 0;
  char block[1 << 16];
  ssize_t n;
  for (;;) {
    flush();
    n = read(0, block, sizeof block);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      char c = block[i];
      int lineFeedAfterReturn = c == '\n' && afterCarriageReturn;
      afterCarriageReturn = c == '\r';
      if (lineFeedAfterReturn) continue;
      if (c != '\r' && c != '\n') {
        if (lineSize < sizeof line) line[lineSize++] = c;
        continue;
      }
      put("\r\n? ", 4);
      put(line, lineSize);
      put("\r\n", 2);
      if (lineSize == secretSize && memcmp(line, secret, lineSize) == 0) {
        put(won, wonSize);
        flush();
        return 0;
      }
      put(again, againSize);
      lineSize = 0;
    }
  }
  flush();
  return 0;
}
