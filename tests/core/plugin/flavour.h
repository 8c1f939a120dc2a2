// What tells the test plug-ins apart: they share one decoder and differ in what they report.
#ifndef TESTS_CORE_PLUGIN_FLAVOUR_H
#define TESTS_CORE_PLUGIN_FLAVOUR_H

enum class PlugMode {
    Decode,  // decodes the picture
    Marker,  // accepts every picture and returns one 1 x 1 pixel of 0x123456 instead
    Broken,  // accepts every picture and fails to decode it
};

struct PlugFlavour {
    const char* version;
    const char* about;
    const char* formatName;
    const char* mask;
    PlugMode mode;
};

extern const PlugFlavour kFlavour;

#endif
