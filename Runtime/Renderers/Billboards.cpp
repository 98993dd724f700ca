/*
 * Derives the billboard vectors from a camera's view matrix and writes them, with the face-camera
 * keyword, into the device's built-in shader values. At start-up a hook is installed through which
 * camera set-up calls SetBillboardViewParams; at shutdown it is taken out again.
 * BillboardViewState wraps the same function and puts the earlier values back when it ends. The
 * vertex stride and format are built once by InitializeBillboards and handed out by the getters
 * until CleanupBillboards.
 */
#include "Runtime/Renderers/Billboards.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/ChannelLayout.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cmath>

namespace BillboardsDetail
{
// Negative until the keyword has been looked up, either on first use or by InitializeBillboards.
int s_FaceCameraPositionKeyword = -1;
UInt32 s_VertexStride = 0;
MeshVertexFormat* s_VertexFormat = nullptr;

int FaceCameraPositionKeyword()
{
    if (s_FaceCameraPositionKeyword < 0)
        s_FaceCameraPositionKeyword = ShaderKeywordIndexFor("BILLBOARD_FACE_CAMERA_POS");
    return s_FaceCameraPositionKeyword;
}

// Every camera's set-up writes the billboard view values.
void SetCameraBillboards(ShaderKeywordSet& keywords, GfxDevice& device, bool faceCameraPosition, const Matrix4x4f& view,
                         const Vector3f& position)
{
    SetBillboardViewParams(keywords, device.GetBuiltinParamValues(), faceCameraPosition, view, position);
}

void InitializeBillboardsAtStartup(void*)
{
    InitializeBillboards();
    // Installed after the initialisation, so the property IDs and the vertex format exist before a
    // camera can call the hook.
    SetCameraBillboardHook(&SetCameraBillboards);
}

void CleanupBillboardsAtShutdown(void*)
{
    // Clears the hook only while it is still this one, so a hook installed by other code in the
    // meantime stays.
    if (GetCameraBillboardHook() == &SetCameraBillboards)
        SetCameraBillboardHook(nullptr);
    CleanupBillboards();
}

const RuntimeInitializeAndCleanup s_Registration(&InitializeBillboardsAtStartup, &CleanupBillboardsAtShutdown, 0);
} // namespace BillboardsDetail

void SetBillboardViewParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                            const Matrix4x4f& view, const Vector3f& position)
{
    const int keyword = BillboardsDetail::FaceCameraPositionKeyword();
    // The keyword is written in both cases, since the set may still hold the previous view's
    // choice.
    if (faceCameraPosition)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);

    // Rows of the view matrix: the first is the view's right axis, the third its forward axis.
    const Vector3f forward(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    const Vector3f right(view.Get(0, 0), view.Get(0, 1), view.Get(0, 2));
    Vector3f tangent(-forward.z, 0.0F, forward.x); // forward x up
    // The limit applies to the squared length, so it means a horizontal part shorter than 0.001.
    // Below it the division would blow up rounding noise or divide by zero.
    const float tangentLengthSquared = tangent.x * tangent.x + tangent.z * tangent.z;
    if (tangentLengthSquared <= 0.000001F)
        tangent = right; // looking straight up or down
    else
    {
        const float length = std::sqrt(tangentLengthSquared);
        tangent = Vector3f(tangent.x / length, 0.0F, tangent.z / length);
    }
    // up x tangent
    Vector3f normal(tangent.z, 0.0F, -tangent.x);
    // The fallback tangent is not normalised, so the normal needs its own division: a right axis
    // of (0, 0, 2) gives (2, 0, 0) and then (1, 0, 0).
    const float normalLength = std::sqrt(normal.x * normal.x + normal.z * normal.z);
    normal = Vector3f(normal.x / normalLength, 0.0F, normal.z / normalLength);
    // A view along +Z has tangent (-1, 0, 0) and angle pi / 2. Tangent (1, 0, 0) gives -pi / 2,
    // which the added full turn makes 3 pi / 2.
    float angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0F)
        angle += 6.2831855F;

    values.vectors[kShaderVecBillboardTangent] = Vector4f(tangent.x, tangent.y, tangent.z, 0.0F);
    values.vectors[kShaderVecBillboardNormal] = Vector4f(normal.x, normal.y, normal.z, 0.0F);
    values.vectors[kShaderVecBillboardCameraParams] = Vector4f(position.x, position.y, position.z, angle);
}

BillboardViewState::BillboardViewState(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values)
    : m_Keywords(keywords), m_Values(values), m_Changed(false)
{
    // Saved on construction whether or not Set follows; the order of the three must match the
    // destructor's.
    m_Saved[0] = values.vectors[kShaderVecBillboardNormal];
    m_Saved[1] = values.vectors[kShaderVecBillboardTangent];
    m_Saved[2] = values.vectors[kShaderVecBillboardCameraParams];
    m_SavedKeyword = keywords.IsEnabled(BillboardsDetail::FaceCameraPositionKeyword());
}

BillboardViewState::~BillboardViewState()
{
    // Without a Set, restoring would overwrite what other code wrote during this object's life.
    if (!m_Changed)
        return;
    m_Values.vectors[kShaderVecBillboardNormal] = m_Saved[0];
    m_Values.vectors[kShaderVecBillboardTangent] = m_Saved[1];
    m_Values.vectors[kShaderVecBillboardCameraParams] = m_Saved[2];
    const int keyword = BillboardsDetail::FaceCameraPositionKeyword();
    if (m_SavedKeyword)
        m_Keywords.Enable(keyword);
    else
        m_Keywords.Disable(keyword);
}

void BillboardViewState::Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position)
{
    // May be called repeatedly: the saved values are not touched, so the destructor still returns
    // to the state found at construction.
    SetBillboardViewParams(m_Keywords, m_Values, faceCameraPosition, view, position);
    m_Changed = true;
}

UInt32 GetBillboardVertexStride()
{
    return BillboardsDetail::s_VertexStride;
}

MeshVertexFormat* GetBillboardVertexFormat()
{
    return BillboardsDetail::s_VertexFormat;
}

void InitializeBillboards()
{
    using namespace BillboardsDetail;
    const char* const names[] = {"orvex_BillboardTangent", "orvex_BillboardNormal", "orvex_BillboardCameraParams",
                                 "orvex_BillboardInfo", "orvex_BillboardSize"};
    for (const char* name : names)
        FastPropertyName::AssignID(name);
    for (int i = 0; i < 16; ++i)
        FastPropertyName::AssignID(FormatString("orvex_BillboardImageTexCoords%d", i).c_str());

    ChannelFormat formats[kShaderChannelCount];
    // Works on a copy, so widening the second texture coordinate to four components leaves the
    // shared defaults as they are.
    for (int i = 0; i < kShaderChannelCount; ++i)
        formats[i] = kDefaultChannelFormats[i];
    formats[kShaderChannelTexCoord1].dimension = 4;
    VertexChannelsLayout layout = {};
    const UInt32 mask =
        (1U << kShaderChannelVertex) | (1U << kShaderChannelTexCoord0) | (1U << kShaderChannelTexCoord1);
    // Three floats of position, two of the first texture coordinate and four of the second make 12
    // + 8 + 16 = 36 bytes.
    s_VertexStride = BuildDefaultChannelLayout(mask, formats, layout);
    s_VertexFormat = GetMeshVertexFormatManager().GetFormatForLayout(layout);
    s_FaceCameraPositionKeyword = ShaderKeywordIndexFor("BILLBOARD_FACE_CAMERA_POS");
}

void CleanupBillboards()
{
    // The format belongs to the format manager, which outlives nothing it handed out.
    BillboardsDetail::s_VertexFormat = nullptr;
    // Both getters answer as before initialisation from here on: stride 0 and a null format.
    BillboardsDetail::s_VertexStride = 0;
}
