/* Quov200A: PDF creation engine, the C interface for hosts. */
#ifndef QUOV200A_H
#define QUOV200A_H

#include <stdint.h>

#if defined(_WIN32) && defined(__i386__)
#define ORUPDF_CALL __stdcall
#else
#define ORUPDF_CALL
#endif

#if defined(ORUPDF_BUILDING)
#define ORUPDF_API __attribute__((visibility("default")))
#else
#define ORUPDF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Host callback: (UserData, Kind, Value, Data). Kind 1 is a numbered message
 *  with its zero-terminated text in Data; kind 2 the page count of a merge
 *  file; kind 3 an imported page. */
typedef void(ORUPDF_CALL* TOruCallback)(void* UserData, int32_t Kind, int32_t Value, void* Data);

#ifdef __cplusplus
}
#endif

#endif
