#pragma once
// The two background loaders of the model manager: the model preloader loads whole models
// asked for while the manager loads in the background, the animation loader loads animation
// resources into a model's slot. Each runs one thread from construction to destruction.
//
// Threads: requests are queued and drained on the main thread; each loader holds its lock
// only to take a request and to record the result, never while loading. Stopping sets the
// stop flag and joins the thread, so the thread has always left the manager before the
// manager frees its caches (a load in progress is finished first, however long it takes).
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CModel;
class CModelManager;

struct LoadRequest {
    std::string m_Name;
    int32_t m_Value1 = 0;     // preloader: mip shift
    int32_t m_Value2 = 0;     // preloader: texture levels; animation loader: slot
    CModel* m_pModel = nullptr; // animation loader: target model
};

// 1 while the loader works through its queue; the game sleeps a little before its frame then.
extern std::atomic<uint8_t> g_bPreloaderBusy;
extern std::atomic<uint8_t> g_bAnimationLoaderBusy;

class CModelPreloader {
public:
    // Starts the thread at once.
    explicit CModelPreloader(CModelManager* manager);
    virtual ~CModelPreloader();
    CModelPreloader(const CModelPreloader&) = delete;
    CModelPreloader& operator=(const CModelPreloader&) = delete;

    virtual int Run();
    // A name already queued or being loaded is ignored.
    bool Queue(const std::string& name, int32_t mipShift, int32_t textureLevels);
    // Main thread, once per frame: an instance of each finished model, its missing animations
    // queued, the instance deleted again unless shared. Returns the count of instances made.
    int Drain();
    void Stop();
    void Clear();

    bool IsRunning() const { return m_bRunning.load(); }
    size_t GetQueuedCount();
    std::vector<std::string> GetFinished();

private:
    CModelManager* m_pManager;
    // Names queued or being loaded; the queue holds the waiting requests.
    std::set<std::string> m_Queued;
    std::list<LoadRequest> m_Queue;
    std::recursive_mutex m_Lock;  // Drain may queue from inside its own lock
    std::thread m_hThread;
    std::vector<std::string> m_Finished;
    std::atomic<uint8_t> m_bRunning{0};
    std::atomic<uint8_t> m_bStop{0};
};

class CAnimationLoader {
public:
    explicit CAnimationLoader(CModelManager* manager);
    virtual ~CAnimationLoader();
    CAnimationLoader(const CAnimationLoader&) = delete;
    CAnimationLoader& operator=(const CAnimationLoader&) = delete;

    virtual int Run();
    // Requests are served in the order of their names, not of their arrival.
    bool Queue(const std::string& name, CModel* model, int32_t slot);
    void Stop();
    void Clear();

    bool IsRunning() const { return m_bRunning.load(); }
    size_t GetQueuedCount();

private:
    CModelManager* m_pManager;
    std::map<std::string, LoadRequest> m_Queued;
    std::recursive_mutex m_Lock;
    std::thread m_hThread;
    std::atomic<uint8_t> m_bRunning{0};
    std::atomic<uint8_t> m_bStop{0};
};
