#pragma once
// The view of billboards: billboard shaders turn camera-facing quads by three built-in vectors
// (the view's tangent and normal on the horizontal plane, the camera position with the view's
// angle about the vertical) and the global keyword "BILLBOARD_FACE_CAMERA_POS", which makes them
// face the camera's position rather than its plane. Cameras write them after setting their view;
// shadow rendering sets its own inside a BillboardViewState, which puts the camera's back.
//
//   SetBillboardViewParams(keywords, device.GetBuiltinParamValues(), faceCameraPosition,
//                          camera.GetWorldToCameraMatrix(), cameraPosition);
//   {
//       BillboardViewState state(keywords, device.GetBuiltinParamValues());
//       state.Set(false, shadowView, Vector3f::zero);
//       ... shadow pass ...
//   }   // the camera's values again
//
// Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class ShaderKeywordSet;
struct BuiltinShaderParamValues;
class MeshVertexFormat;

enum BillboardBuiltinVectors
{
    kShaderVecBillboardNormal = 115,
    kShaderVecBillboardTangent = 116,
    kShaderVecBillboardCameraParams = 117,
};

void SetBillboardViewParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                            const Matrix4x4f& view, const Vector3f& position);

class BillboardViewState
{
public:
    BillboardViewState(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values);
    ~BillboardViewState();
    BillboardViewState(const BillboardViewState&) = delete;
    BillboardViewState& operator=(const BillboardViewState&) = delete;

    void Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position);

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderParamValues& m_Values;
    Vector4f m_Saved[3];
    bool m_SavedKeyword;
    bool m_Changed;
};

// The billboard vertex layout (position, texture coordinate 0, texture coordinate 1 of four
// floats: 36 bytes) and its format; made at runtime start-up with the property ids billboards use.
UInt32 GetBillboardVertexStride();
MeshVertexFormat* GetBillboardVertexFormat();
void InitializeBillboards();
void CleanupBillboards();
