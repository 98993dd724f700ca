#pragma once
// A light for tests: no light component exists, so this one holds the list link and owns the
// record it fills.
//   TestLight sun(kLightDirectional);
//   sun.record->intensity = 2.0F;   sun.Update();   sun.Register();

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Lighting/LightManager.h"

struct TestLight
{
    explicit TestLight(int type = kLightPoint, const Vector3f& position = Vector3f::zero)
        : record(ORVEX_NEW(LightRecord, kMemRenderer)())
    {
        light.link.record = record;
        // Live lights differ in their keys.
        static SInt32 s_NextKey = 1;
        record->key = s_NextKey++;
        record->type = type;
        record->localToWorld.SetTranslate(position);
        record->UpdateDerivedState();
    }
    ~TestLight()
    {
        GetLightManager().RemoveLight(light);
        ThreadSharedObject::Release(record, kMemRenderer);
    }
    TestLight(const TestLight&) = delete;
    TestLight& operator=(const TestLight&) = delete;

    void Update() { record->UpdateDerivedState(); }
    void Register() { GetLightManager().AddLight(light); }

    LightRecord* record;
    SceneLight light;
};

// A spot or point light of that range at a position, shining along +z.
inline void PlaceLight(TestLight& light, const Vector3f& position, float range, float spotAngle = 30.0F)
{
    light.record->localToWorld.SetTranslate(position);
    light.record->range = range;
    light.record->spotAngle = spotAngle;
    light.Update();
}
