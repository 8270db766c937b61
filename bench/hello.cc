// The smallest C++ program that prints a line with the standard library, as
// Tavik prints its version: what a run that does nothing costs at the least.
#include <iostream>

int main() {
  std::cout << "hello\n";
  return 0;
}
