/* A host linked with the user driver library that loads the service library (the file given
 * as second argument), its functions looked up in it, and drives both on one port in turn, as
 * the console does: the service library's OpenFPrn must be its own, not the linked library's
 * of the same name. Prints each library's open and command result codes. */
#include "tovarin.h"

#include <dlfcn.h>
#include <stdio.h>

typedef int32_t (*OpenFn)(const char*, int32_t);
typedef int32_t (*CloseFn)(void);
typedef void (*SetTaxIdFn)(TFPrnResult*, const char*, int32_t, char*, int32_t*);

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s PORT SERVICE-LIBRARY\n", argv[0]);
        return 2;
    }
    TFPrnResult r;
    char reply[100];
    int32_t len = sizeof reply;
    printf("user open %d", (int)OpenFPrn(argv[1], 9600));
    cmHardwareStatus(&r, reply, &len);
    printf(" status %d close %d\n", (int)r.Code, (int)CloseFPrn());

    void* service = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!service) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    OpenFn openService = (OpenFn)dlsym(service, "OpenFPrn");
    CloseFn closeService = (CloseFn)dlsym(service, "CloseFPrn");
    SetTaxIdFn setTaxId = (SetTaxIdFn)dlsym(service, "cmSetTaxID");
    if (!openService || !closeService || !setTaxId) return 1;
    printf("service open %d", (int)openService(argv[1], 9600));
    len = sizeof reply;
    setTaxId(&r, "1234567890", 0x3322, reply, &len);
    printf(" tax id %d close %d\n", (int)r.Code, (int)closeService());
    return 0;
}
