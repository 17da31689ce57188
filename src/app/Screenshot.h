#pragma once
// The frame on screen written to a picture file (24-bit BMP), read back from the device's
// front buffer, so the file shows exactly what the player saw after the last Present.
#include <string>

class CRenderDevice;

bool SaveShownFrame(CRenderDevice& device, const std::string& path);
