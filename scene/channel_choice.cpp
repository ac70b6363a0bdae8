/*
 * Maps a material helper's channel choice to a host channel number paired with that channel's
 * shader link from the host material parameters. A choice the switch does not list gives {0, 0}.
 */
#include "scene/channel_choice.h"

#include "objects/material_helper_ids.h"
#include "plugin/host/material.h"

namespace {

// The host channel a choice names, or -1 for none.
int32_t channelOfChoice(int32_t choice) {
    switch (choice) {
    case MATHELPER_CHANNEL_0:
        return 0;
    case MATHELPER_CHANNEL_12:
        return 12;
    case MATHELPER_CHANNEL_1:
        return 1;
    case MATHELPER_CHANNEL_2:
        return 2;
    case MATHELPER_CHANNEL_3:
        return 3;
    case MATHELPER_CHANNEL_4:
        return 4;
    case MATHELPER_CHANNEL_6:
        return 6;
    case MATHELPER_CHANNEL_7:
        return 7;
    case MATHELPER_CHANNEL_9:
        return 9;
    case MATHELPER_CHANNEL_11:
        return 11;
    default:
        return -1;
    }
}

} // namespace

HostChannelChoice channelForChoice(int32_t choice) {
    const int32_t channel = channelOfChoice(choice);
    // Unlisted choices never reach shaderLinkOfChannel, so the host is asked only about listed
    // channels.
    if (channel < 0) {
        return {0, 0};
    }
    return {channel, HostMaterialParam::shaderLinkOfChannel(channel)};
}
