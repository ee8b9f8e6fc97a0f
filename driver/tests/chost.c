/* A host written in C that links nothing but the driver library and has no message loop of
 * its own: opens the port given as argument, asks for the hardware status, prints the result
 * code and the reply, and closes. With "fork" after the port, a child forked after the open
 * first asks for the status and closes in its turn, then exits normally; the parent goes on
 * once it has ended. */
#include "tovarin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static int forkedChild;

/* The leak check of this compiler's sanitizer, run at exit, takes every allocator lock; in a
 * child one may be held for good by a thread that stayed in the parent. */
__attribute__((visibility("default"))) int __lsan_is_turned_off(void) {
    return forkedChild;
}

static int32_t HardwareStatus(const char* who) {
    TFPrnResult result;
    char reply[100];
    int32_t length = sizeof reply;
    cmHardwareStatus(&result, reply, &length);
    printf("%scode %d length %d reply %.*s\n", who, (int)result.Code, (int)length, (int)length,
           reply);
    return result.Code;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s PORT [fork]\n", argv[0]);
        return 2;
    }
    int32_t opened = OpenFPrn(argv[1], 9600);
    printf("open %d\n", (int)opened);
    if (opened != 0) return 1;
    if (argc > 2 && strcmp(argv[2], "fork") == 0) {
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            forkedChild = 1;
            HardwareStatus("child ");
            printf("child close %d\n", (int)CloseFPrn());
            exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return 1;
        printf("child exit %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    int32_t code = HardwareStatus("");
    printf("close %d\n", (int)CloseFPrn());
    return code == 0 ? 0 : 1;
}
