#ifndef TABULIX_ASSET_H
#define TABULIX_ASSET_H
#include <limits.h>
#if USHRT_MAX < 0xFFFF
#error "the array asset needs an unsigned short of 16 bits, which this target lacks; convert it at width 1"
#endif
#define ASSET_SIZE 49
#ifdef __cplusplus
extern "C" {
#endif
extern unsigned short asset[25];
#ifdef __cplusplus
}
#endif
#endif
