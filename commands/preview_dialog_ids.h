// Gadget IDs and chooser values of the material preview dialog (resource 10022). They are the
// dialog resource's: never renumber.
#pragma once

#include <cstdint>

constexpr int32_t PREVIEWDLG_RESOURCE = 10022;

constexpr int32_t PREVIEWDLG_QUALITY = 1668;
constexpr int32_t PREVIEWDLG_QUALITY_HIGH = 1669;
constexpr int32_t PREVIEWDLG_QUALITY_MEDIUM = 1670;
constexpr int32_t PREVIEWDLG_QUALITY_LOW = 1671;
constexpr int32_t PREVIEWDLG_QUALITY_VERY_HIGH = 1702;
constexpr int32_t PREVIEWDLG_RENDER = 1675;
constexpr int32_t PREVIEWDLG_CANCEL = 1676;
constexpr int32_t PREVIEWDLG_CHOOSE_DIR = 1680;
constexpr int32_t PREVIEWDLG_RENDERER_PATH = 1682;
// A gadget nothing reads; it starts at 1685.
constexpr int32_t PREVIEWDLG_CHOOSER_1683 = 1683;
constexpr int32_t PREVIEWDLG_CHOOSER_1683_FIRST = 1685;
constexpr int32_t PREVIEWDLG_SUBDIVIDE = 1713;
constexpr int32_t PREVIEWDLG_MAX_SUBDIVISIONS = 1715;
constexpr int32_t PREVIEWDLG_PIXEL_THRESHOLD = 1717;
constexpr int32_t PREVIEWDLG_CURVATURE_THRESHOLD = 1719;
constexpr int32_t PREVIEWDLG_SMOOTHING = 1720;
constexpr int32_t PREVIEWDLG_SIZE = 1721;
constexpr int32_t PREVIEWDLG_SIZE_SMALL = 1722;
constexpr int32_t PREVIEWDLG_SIZE_MEDIUM = 1723;
constexpr int32_t PREVIEWDLG_SIZE_LARGE = 1724;
