#pragma once
// A scene of the kit: its actors, its step, which runs as tasks on the host's CPU dispatcher and
// ends with the host's completion task, and its ray query with the host's filter callback. The
// step is the rigid-body library's: dynamic actors fall, touch and rest, kinematic ones move to
// their targets; the pairs it finds go through the host's filter shader and come back as contact
// and trigger reports.
//   scene->simulate(dt, &completion);       // the step's task goes to the dispatcher
//   ... run jobs until the completion task has run ...
//   scene->fetchResults(true);              // event callbacks run here, on this thread
//   if (scene->raycast(origin, direction, 100.0F, hits, kPxHitDefault, filterData, &filter)) ...
//
// Reports: a pair of shapes the broadphase finds is kept only when the filter shader keeps it
// (kPxFilterKeep), and its pair flags say which of touch found, persists and lost it reports and
// whether with its contact points. A pair with a trigger shape reports touch found (status 4) and
// touch lost (16) through onTrigger; other pairs report through onContact. A shape or actor that
// leaves while it touches reports touch lost with the removed flags at the next fetch. Static and
// kinematic actors never touch each other, and meet only where one of the two shapes is a trigger:
// a kinematic body moved through a static trigger zone reports found and lost. Reports are built
// when a step ends and handed to the event callback inside fetchResults, on the fetching thread.

#include "Platform/PhysX/PxPhysics.h"

#include <atomic>

namespace physx
{
class PxTaskManager;
struct PxSceneCore;

// A unit of work the kit hands to the host's dispatcher; the dispatcher calls run and then
// release.
class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    // Called by the dispatcher after run: lets a continuation go on.
    virtual void release() = 0;

    PxTaskManager* getTaskManager() const { return m_TaskManager; }

protected:
    PxTaskManager* m_TaskManager = nullptr;
};

class PxCpuDispatcher
{
public:
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
    virtual ~PxCpuDispatcher() = default;
};

// Hands ready tasks to the scene's dispatcher; runs them on the caller's thread without one.
class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : m_Dispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }
    void submit(PxBaseTask& task);

private:
    PxCpuDispatcher* m_Dispatcher;
};

// A task that is submitted when its last reference goes, and that lets its continuation go when
// it is released.
class PxLightCpuTask : public PxBaseTask
{
public:
    // Prepares a run: one reference, submitted through the manager when it is removed.
    void setContinuation(PxTaskManager& manager, PxBaseTask* continuation);
    PxBaseTask* getContinuation() const { return m_Continuation; }
    void addReference() override;
    void removeReference() override;
    PxI32 getReference() const override { return m_References.load(std::memory_order_acquire); }
    void release() override;

protected:
    PxBaseTask* m_Continuation = nullptr;
    std::atomic<PxI32> m_References{0};
};

// Filter shader: kit flags an engine passes back for a new pair.
enum PxFilterFlag : PxU16
{
    kPxFilterKeep = 0,
    kPxFilterKill = 1,
    kPxFilterSuppress = 2,
};
// The shape attributes a filter shader is given: the trigger bit.
enum PxFilterObjectFlag : PxU32
{
    kPxFilterObjectTrigger = 0x20,
};
typedef PxU16 (*PxSimulationFilterShader)(PxU32 attributes0, PxFilterData filterData0, PxU32 attributes1,
                                          PxFilterData filterData1, PxU16& pairFlags, const void* constantBlock,
                                          PxU32 constantBlockSize);

// Pair flags the reports depend on.
enum PxPairFlag : PxU16
{
    kPxPairSolveContact = 0x1,
    kPxPairNotifyTouchFound = 0x4,
    kPxPairNotifyTouchPersists = 0x8,
    kPxPairNotifyTouchLost = 0x10,
    kPxPairNotifyContactPoints = 0x200,
    kPxPairDetectDiscreteContact = 0x400,
    kPxPairDetectContinuousContact = 0x800,
};

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    PxU32 status = 0;
    // 0x1 trigger shape removed, 0x2 other shape removed.
    PxU32 flags = 0;
};

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    // 0x1 or 0x2: that actor was removed.
    PxU16 flags = 0;
};

struct PxContactPairPoint
{
    PxVec3 position;
    PxVec3 normal;
    PxVec3 impulse;
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU16 events = 0;
    PxU16 flags = 0;
    const PxContactPairPoint* points = nullptr;
    PxU32 pointCount = 0;
};

class PxJoint;

// A joint that broke in the step (PxJoints.h): its userData and the joint.
struct PxConstraintInfo
{
    void* externalReference = nullptr;
    PxJoint* joint = nullptr;
};

class PxSimulationEventCallback
{
public:
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxRigidActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxRigidActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual ~PxSimulationEventCallback() = default;
};

enum PxSceneFlag : PxU32
{
    kPxSceneEnableContinuousCollision = 0x4,
    kPxSceneAdaptiveForce = 0x10,
};

struct PxSceneDesc
{
    PxVec3 gravity;
    PxSimulationFilterShader filterShader = nullptr;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxU32 flags = 0;
    float bounceThresholdVelocity = 2.0F;

    explicit PxSceneDesc(const PxTolerancesScale& scale) : bounceThresholdVelocity(0.2F * scale.speed) {}
    // A filter shader is required.
    bool isValid() const { return filterShader != nullptr && gravity.isFinite() && bounceThresholdVelocity > 0.0F; }
};

// Queries.
enum PxHitFlag : PxU16
{
    kPxHitPosition = 0x1,
    kPxHitNormal = 0x2,
    kPxHitDistance = 0x4,
    kPxHitUV = 0x8,
    kPxHitDefault = 0xF,
};

enum PxQueryFlag : PxU16
{
    kPxQueryStatic = 0x1,
    kPxQueryDynamic = 0x2,
    kPxQueryPreFilter = 0x4,
    kPxQueryPostFilter = 0x8,
};

enum class PxQueryHitType
{
    kNone = 0,
    kTouch = 1,
    kBlock = 2,
};

struct PxQueryFilterData
{
    PxFilterData data;
    PxU16 flags = kPxQueryStatic | kPxQueryDynamic;

    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& filter, PxU16 queryFlags) : data(filter), flags(queryFlags) {}
};

struct PxRaycastHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    // The triangle of a mesh shape; 0xFFFFFFFF for other shapes.
    PxU32 faceIndex = 0xFFFFFFFF;
    PxU16 flags = 0;
    PxVec3 position;
    PxVec3 normal;
    float distance = 3.4028235e38F;
    float u = 0.0F;
    float v = 0.0F;
};

class PxQueryFilterCallback
{
public:
    virtual PxQueryHitType preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                     PxU16& hitFlags) = 0;
    virtual PxQueryHitType postFilter(const PxFilterData& filterData, const PxRaycastHit& hit) = 0;
    virtual ~PxQueryFilterCallback() = default;
};

// What a ray query fills: the closest blocking hit, and touches in batches. Each batch of at most
// maxNbTouches touches goes to processTouches (the last, partial one too, when the query ends);
// processTouches answers whether the query goes on. Touches farther than the block found so far
// are dropped; those delivered before a nearer block was found stay delivered.
class PxRaycastCallback
{
public:
    PxRaycastHit block;
    bool hasBlock = false;
    PxRaycastHit* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;

    PxRaycastCallback(PxRaycastHit* touchBuffer, PxU32 touchCount) : touches(touchBuffer), maxNbTouches(touchCount) {}
    virtual bool processTouches(const PxRaycastHit* buffer, PxU32 count) = 0;
    virtual void finalizeQuery() {}
    virtual ~PxRaycastCallback() = default;
};

// The closest hit only.
class PxRaycastBuffer : public PxRaycastCallback
{
public:
    PxRaycastBuffer() : PxRaycastCallback(nullptr, 0) {}
    bool processTouches(const PxRaycastHit*, PxU32) override { return false; }
};

class PxControllerManager;

// A shape an overlap query found: an entry laid out as a query hit (face index -1).
struct PxOverlapHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    PxU32 faceIndex = 0xFFFFFFFF;
};

// The ray against one geometry at a pose, at most maxDistance along the unit direction: every kind
// answers (a start inside a box, sphere, capsule or convex mesh meets the shape at distance 0 with
// the normal against the ray).
// The hit's distance, position and normal are always filled; false when the ray misses.
bool PxRaycastGeometry(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& origin,
                       const PxVec3& unitDirection, float maxDistance, PxRaycastHit& hit);

// Batch queries: rays queued together and cast in one go through the scene's ray query, each shape
// filtered by a shader on filter data alone (the query's and the shape's query filter data).
typedef PxQueryHitType (*PxBatchQueryPreFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData,
                                                      const void* constantBlock, PxU32 constantBlockSize,
                                                      PxU16& hitFlags);
typedef PxQueryHitType (*PxBatchQueryPostFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData,
                                                       const void* constantBlock, PxU32 constantBlockSize,
                                                       const PxRaycastHit& hit);

enum PxBatchQueryStatus : PxU8
{
    kPxBatchQueryPending = 0,
    kPxBatchQuerySuccess = 1,
    // The touch buffer was full: some touches were dropped.
    kPxBatchQueryOverflow = 2,
};

// One ray's result: its closest blocking hit and its touches (a range of the touch buffer).
struct PxRaycastQueryResult
{
    PxRaycastHit block;
    PxRaycastHit* touches = nullptr;
    PxU32 nbTouches = 0;
    void* userData = nullptr;
    PxU8 queryStatus = kPxBatchQueryPending;
    bool hasBlock = false;
};

// The host's memory the results go to: one result a ray, touches shared by the rays.
struct PxBatchQueryMemory
{
    PxRaycastQueryResult* userRaycastResultBuffer = nullptr;
    PxRaycastHit* userRaycastTouchBuffer = nullptr;
    PxU32 raycastTouchBufferSize = 0;
};

struct PxBatchQueryDesc
{
    // The rays one execute can take (the result buffer holds as many).
    PxU32 maxRaycastsPerExecute = 0;
    PxBatchQueryMemory queryMemory;
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
    PxBatchQueryPostFilterShader postFilterShader = nullptr;

    explicit PxBatchQueryDesc(PxU32 maxRaycasts) : maxRaycastsPerExecute(maxRaycasts) {}
    bool isValid() const { return maxRaycastsPerExecute > 0 && queryMemory.userRaycastResultBuffer != nullptr; }
};

class PxBatchQuery
{
public:
    // Queues a ray (unit direction, at most distance long); its result is the next slot of the
    // result buffer. Past maxRaycastsPerExecute the ray is refused (reported). Touches are kept up
    // to maxTouchHits for this ray, while the touch buffer lasts.
    void raycast(const PxVec3& origin, const PxVec3& unitDirection, float distance, PxU16 maxTouchHits = 0,
                 PxU16 hitFlags = kPxHitDefault, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 void* userData = nullptr);
    // Casts the queued rays in order into the result buffer, then forgets them. The shaders are
    // called when the filter data's flags ask for them (kPxQueryPreFilter, kPxQueryPostFilter).
    void execute();
    PxU32 getNbQueued() const { return PxU32(m_Queued.size()); }
    const PxBatchQueryDesc& getDesc() const { return m_Desc; }
    PxScene& getScene() const { return m_Scene; }
    void release();

    PxBatchQuery(PxScene& scene, const PxBatchQueryDesc& description) : m_Scene(scene), m_Desc(description) {}

private:
    struct QueuedRay
    {
        PxVec3 origin;
        PxVec3 direction;
        float distance;
        PxU16 maxTouchHits;
        PxU16 hitFlags;
        PxQueryFilterData filterData;
        void* userData;
    };
    PxScene& m_Scene;
    PxBatchQueryDesc m_Desc;
    std::vector<QueuedRay, internal::KitAllocator<QueuedRay>> m_Queued;
};

class PxScene
{
public:
    PxVec3 getGravity() const { return m_Gravity; }
    void setBounceThresholdVelocity(float velocity) { m_BounceThreshold = velocity; }
    float getBounceThresholdVelocity() const { return m_BounceThreshold; }
    PxU32 getFlags() const { return m_Flags; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback) { m_EventCallback = callback; }
    PxSimulationEventCallback* getSimulationEventCallback() const { return m_EventCallback; }
    PxSimulationFilterShader getFilterShader() const { return m_FilterShader; }
    PxTaskManager* getTaskManager() { return &m_TaskManager; }

    void setGravity(const PxVec3& gravity);
    // Refused (reported) while the actor is in a scene or a step runs.
    void addActor(PxRigidActor& actor);
    void removeActor(PxRigidActor& actor, bool wakeOnLostTouch = true);
    // Counts and lists the actors of the types (kPxActorRigidStatic | ...).
    PxU32 getNbActors(PxU32 types) const;
    PxU32 getActors(PxU32 types, PxRigidActor** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    // Starts a step of elapsedTime: its task goes to the dispatcher and, once it is done, lets the
    // completion task go (holding a reference of it until then). Refused (reported, false) while a
    // step runs or for a time that is not positive.
    bool simulate(float elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemory = nullptr,
                  PxU32 scratchSize = 0, bool controlSimulation = true);
    // Ends the step: with block, waits for its task; then runs the event callbacks on this thread.
    // False when no step was started, or when the step has not ended and block is false.
    bool fetchResults(bool block);
    bool isSimulating() const { return m_Simulating; }
    // Steps run since the scene was made.
    PxU32 getStepCount() const { return m_StepCount.load(std::memory_order_acquire); }
    // The solver passes of the last step: the most that an awake dynamic actor asks for (4 when
    // none was awake).
    PxU32 getSolverIterationCount() const;
    // No dynamic actor is awake (static actors are kept asleep): a step would move, wake and touch
    // nothing.
    bool isAtRest() const;

    // The shapes with the scene-query flag that the ray from origin along the unit direction meets
    // within distance; see PxRaycastCallback. A ray that starts inside a shape meets it at distance
    // 0 with the normal against the ray. True when there is a block or a touch. Candidates come
    // from the broadphase's trees (moving an actor updates them in place), nearer boxes first;
    // each shape is then tested exactly.
    bool raycast(const PxVec3& origin, const PxVec3& unitDirection, float distance, PxRaycastCallback& hits,
                 PxU16 hitFlags = kPxHitDefault, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filter = nullptr) const;

    // The shapes with the scene-query flag (of the actor types of the filter data's flags) whose
    // world boxes overlap the axis-aligned box: each goes through the pre-filter when the flags
    // ask for it, and those it admits (touch or block) fill the buffer until it is full. The
    // number written.
    PxU32 overlapBox(const PxVec3& centre, const PxVec3& halfExtents, PxOverlapHit* buffer, PxU32 bufferSize,
                     const PxQueryFilterData& filterData = PxQueryFilterData(),
                     PxQueryFilterCallback* filter = nullptr) const;

    // A batch query over this scene; null (reported) for a description that is not valid. It must be
    // released before the scene (the scene releases those left).
    PxBatchQuery* createBatchQuery(const PxBatchQueryDesc& description);

    // The scene's joints (PxJoints.h) from the start index, at most size of them; the number
    // written.
    PxU32 getJoints(PxJoint** buffer, PxU32 size, PxU32 start = 0) const;

    // Leaves its actors (they stay alive, outside any scene) and releases itself; its joints leave
    // the simulation.
    void release();

    explicit PxScene(const PxSceneDesc& description);
    ~PxScene();

    // The actor's simulation side follows its shapes and pose before the next query or step.
    void QueueActorUpdate(PxActorCore& core);
    // Applies what is queued now (shapes built, boxes moved).
    void flushUpdates() { Flush(); }
    // The shape leaves (detached, or its actor leaves the scene): the pairs it touches in report
    // touch lost with the removed flags at the next fetch.
    void ShapeRemoved(const PxShape& shape, bool actorRemoved = false);
    PxSceneCore& getCore() const { return *m_Core; }

private:
    struct StepTask;
    void RunStep();
    void Flush() const;
    void BuildReports();
    void RebuildActor(PxActorCore& core) const;

    PxVec3 m_Gravity;
    float m_BounceThreshold;
    PxU32 m_Flags;
    PxSimulationFilterShader m_FilterShader;
    PxSimulationEventCallback* m_EventCallback;
    PxTaskManager m_TaskManager;
    std::vector<PxRigidActor*, internal::KitAllocator<PxRigidActor*>> m_Actors;
    StepTask* m_StepTask;
    float m_StepTime = 0.0F;
    bool m_Simulating = false;
    std::atomic<bool> m_StepDone{false};
    std::atomic<PxU32> m_StepCount{0};
    PxSceneCore* m_Core;
};
} // namespace physx
