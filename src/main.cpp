#include <cstdio>

int main() {
  std::fputs("bulls-and-cows: the game is not built yet\n", stdout);
  return 0;
}
