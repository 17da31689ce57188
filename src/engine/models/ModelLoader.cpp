/*
 * Runs the two background threads that load models and animations through the model manager. Each
 * thread polls its queue, takes one request under the lock, loads without the lock and then takes
 * the lock again to record the result. When the queue is empty it clears its busy flag and sleeps
 * a millisecond. Models that loaded are collected in a finished list, which Drain later works
 * through to request their animations.
 */
#include "engine/models/ModelLoader.h"

#include <chrono>
#include <memory>

#include "engine/object3d/3DObject.h"
#include "engine/models/ModelManager.h"

std::atomic<uint8_t> g_bPreloaderBusy{0};
std::atomic<uint8_t> g_bAnimationLoaderBusy{0};

namespace {

void SleepOneMs() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Raising a thread's priority needs privileges on Linux; the loaders run at the default one.
template <class Loader>
std::thread StartThread(Loader* loader)
{
    return std::thread([loader] { loader->Run(); });
}

}  // namespace

// ---- Model preloader ------------------------------------------------------------------

CModelPreloader::CModelPreloader(CModelManager* manager) : m_pManager(manager)
{
    g_bPreloaderBusy = 0;
    m_bRunning = 1;
    m_hThread = StartThread(this);
}

CModelPreloader::~CModelPreloader()
{
    // The thread must have ended before the lists and the manager pointer it uses go away.
    Stop();
    Clear();
}

int CModelPreloader::Run()
{
    m_bRunning = 1;
    while (!m_bStop) {
        for (;;) {
            LoadRequest request;
            {
                std::lock_guard<std::recursive_mutex> lock(m_Lock);
                if (m_Queue.empty())
                    break;
                // Raised before the lock is released, so the flag is already set when the request
                // has left the queue.
                g_bPreloaderBusy = 1;
                request = std::move(m_Queue.front());
                m_Queue.pop_front();
            }
            CModel* model = m_pManager->LoadModel(request.m_Name, request.m_Value1, request.m_Value2);
            {
                std::lock_guard<std::recursive_mutex> lock(m_Lock);
                // A model that failed to load is not reported as finished, but its name is
                // released below and can be queued again.
                if (model)
                    m_Finished.push_back(request.m_Name);
                m_Queued.erase(request.m_Name);
            }
            // A stop takes effect between two loads; requests still waiting stay in the queue
            // until Clear.
            if (m_bStop)
                break;
        }
        g_bPreloaderBusy = 0;
        SleepOneMs();
    }
    m_bRunning = 0;
    return 0;
}

// For a name already known the first request wins: the new mip shift and texture levels are
// dropped, and the result is still true.
bool CModelPreloader::Queue(const std::string& name, int32_t mipShift, int32_t textureLevels)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Queued.count(name))
        return true;
    m_Queued.insert(name);
    m_Queue.push_back(LoadRequest{name, mipShift, textureLevels, nullptr});
    return true;
}

int CModelPreloader::Drain()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    int count = 0;
    // CreateObject may queue again from in here; take the list first.
    std::vector<std::string> finished;
    finished.swap(m_Finished);
    for (const std::string& name : finished) {
        // A private instance, made only to queue its animations.
        std::unique_ptr<C3DObject> object(m_pManager->CreateObject(name, 0, 1));
        if (!object)
            continue;
        // The flag is switched on so that LoadAllAnimations queues missing animations instead of
        // loading them here, and then put back to the caller's value.
        const uint8_t background = m_pManager->m_bLoadInBackground;
        m_pManager->m_bLoadInBackground = 1;
        object->LoadAllAnimations();
        m_pManager->m_bLoadInBackground = background;
        ++count;
    }
    return count;
}

// A second call, such as the destructor's after an explicit Stop, finds nothing to join. The stop
// flag is never reset, so a stopped loader does not start again.
void CModelPreloader::Stop()
{
    m_bStop = 1;
    if (m_hThread.joinable())
        m_hThread.join();
    m_bRunning = 0;
}

void CModelPreloader::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Queue.clear();
    m_Queued.clear();
    m_Finished.clear();
}

size_t CModelPreloader::GetQueuedCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Queued.size();
}

std::vector<std::string> CModelPreloader::GetFinished()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Finished;
}

// ---- Animation loader -----------------------------------------------------------------

CAnimationLoader::CAnimationLoader(CModelManager* manager) : m_pManager(manager)
{
    g_bAnimationLoaderBusy = 0;
    m_bRunning = 1;
    m_hThread = StartThread(this);
}

CAnimationLoader::~CAnimationLoader()
{
    Stop();
    Clear();
}

int CAnimationLoader::Run()
{
    m_bRunning = 1;
    while (!m_bStop) {
        for (;;) {
            LoadRequest request;
            {
                std::lock_guard<std::recursive_mutex> lock(m_Lock);
                // The map serves as both queue and duplicate check, so its first entry is the
                // smallest name.
                if (m_Queued.empty())
                    break;
                g_bAnimationLoaderBusy = 1;
                // The request stays queued while it loads, so that it is not queued twice.
                request = m_Queued.begin()->second;
            }
            m_pManager->LoadAnimationResource(request.m_Name, request.m_pModel, request.m_Value2);
            {
                std::lock_guard<std::recursive_mutex> lock(m_Lock);
                // Only now can the same name be queued again; until here GetQueuedCount still
                // counts it.
                m_Queued.erase(request.m_Name);
            }
            if (m_bStop)
                break;
        }
        g_bAnimationLoaderBusy = 0;
        SleepOneMs();
    }
    m_bRunning = 0;
    return 0;
}

// A name is queued once, whatever the model or slot; a repeat for another model is dropped while
// the first is pending.
bool CAnimationLoader::Queue(const std::string& name, CModel* model, int32_t slot)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Queued.count(name))
        return true;
    m_Queued.emplace(name, LoadRequest{name, 0, slot, model});
    return true;
}

void CAnimationLoader::Stop()
{
    m_bStop = 1;
    if (m_hThread.joinable())
        m_hThread.join();
    m_bRunning = 0;
}

void CAnimationLoader::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Queued.clear();
}

size_t CAnimationLoader::GetQueuedCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Queued.size();
}
