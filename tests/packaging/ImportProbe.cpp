// A program linked the compiler's default way, with its runtime as DLLs: the import check must refuse it.
#include <iostream>
#include <string>

int main(int argc, char**) { std::cout << std::string(static_cast<std::size_t>(argc), 'x') << '\n'; }
