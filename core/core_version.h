/*
 * Declares the core version text the programs show; core_version.cpp defines it.
 */
#ifndef CORE_CORE_VERSION_H
#define CORE_CORE_VERSION_H
namespace core {
extern const char* const kCoreVersion;
}
#endif
