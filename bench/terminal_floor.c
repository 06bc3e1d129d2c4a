/* The floor for the terminal measurements: the least a program can do to show
   the game's opening and its prompt on a terminal and echo what is typed. It
   puts the terminal in raw mode, writes argv[1] (the bytes of the game's first
   frame) in one write, then writes back each byte it reads, one write per
   read, until the input ends. */
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  struct termios settings;
  if (tcgetattr(0, &settings) == 0) {
    cfmakeraw(&settings);
    tcsetattr(0, TCSANOW, &settings);
  }
  if (write(1, argv[1], strlen(argv[1])) < 0) return 1;
  char bytes[256];
  ssize_t n;
  while ((n = read(0, bytes, sizeof bytes)) > 0) {
    if (write(1, bytes, (size_t)n) != n) return 1;
  }
  return 0;
}
