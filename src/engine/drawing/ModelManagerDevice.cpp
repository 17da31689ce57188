// The model manager on the render device: the one place models meet the device's type. The
// manager itself reaches the device through its model interface only.
#include "engine/device/RenderDevice.h"
#include "engine/models/ModelManager.h"

CModelManager::CModelManager(CRenderDevice* device) : CModelManager(device, device) {}
