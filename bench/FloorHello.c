/* qelt_floor_hello: a statically linked hello world, the least a process that prints a line costs. */
#include <stdio.h>

int main(void) {
    puts("hello");
    return 0;
}
