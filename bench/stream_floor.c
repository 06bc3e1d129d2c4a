/* The floor for stream throughput: the least work that writes the same bytes
   as the game for a run of refused guesses ending in "0". It reads the input
   in blocks and writes the prompt, the echo and the refusal of each line. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char out[1 << 16];
static size_t used;

static void put(const char* bytes, size_t n) {
  if (used + n > sizeof out) {
    fwrite(out, 1, used, stdout);
    used = 0;
  }
  memcpy(out + used, bytes, n);
  used += n;
}

int main(int argc, char** argv) {
  /* argv[1]: the opening bytes; argv[2]: the refusal; argv[3]: the give-up text */
  if (argc < 4) return 2;
  FILE* opening = fopen(argv[1], "rb");
  FILE* refusal = fopen(argv[2], "rb");
  FILE* giveUp = fopen(argv[3], "rb");
  char head[4096], again[256], last[256];
  size_t headSize = fread(head, 1, sizeof head, opening);
  size_t againSize = fread(again, 1, sizeof again, refusal);
  size_t lastSize = fread(last, 1, sizeof last, giveUp);
  put(head, headSize);
  char line[256];
  size_t lineSize = 0;
  int refused = 0;
  char block[1 << 16];
  ssize_t n;
  while ((n = read(0, block, sizeof block)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      char c = block[i];
      if (c == '\n') continue;
      if (c != '\r') {
        if (lineSize < sizeof line) line[lineSize++] = c;
        continue;
      }
      if (refused) put(again, againSize);
      put("\r\n? ", 4);
      put(line, lineSize);
      put("\r\n", 2);
      if (lineSize == 1 && line[0] == '0') {
        put(last, lastSize);
      }
      refused = 1;
      lineSize = 0;
    }
  }
  fwrite(out, 1, used, stdout);
  return 0;
}
