// Linkage and visibility of the core library's public interface.
//
// Every public function of the core library has C linkage, so that the
// lookup library and other applications can bind it by name. The shared
// library `vantlew` is built with hidden visibility; only the names marked
// VANTLE_API and listed in core/vantlew.map are exported from it.
#ifndef VANTLE_CORE_VANTLE_API_H
#define VANTLE_CORE_VANTLE_API_H

#define VANTLE_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define VANTLE_BEGIN_DECLS extern "C" {
#define VANTLE_END_DECLS }
#else
#define VANTLE_BEGIN_DECLS
#define VANTLE_END_DECLS
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTLE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VANTLE_ASAN 1
#endif

#endif
