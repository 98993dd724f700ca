/*
 * Writes the vertices of a dynamic batch: positions, normals and tangents go through a matrix,
 * other channels are copied, and missing ones get constant values. BuildDynamicBatchLayout first
 * fixes the packed layout and its stride, then WriteDynamicBatchVertices fills memory in that
 * layout. The writer hands suitable sources to TransformVerticesStrided, which runs a vector
 * kernel or one of eight scalar loops, and otherwise works channel by channel. The scalar loops
 * and the channel path share the same two transform helpers, so both round alike.
 */
#include "Runtime/GfxDevice/TransformBatchVertices.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/GfxDevice/neon/VectorKernels.h"

#include <cstring>

namespace TransformBatchVerticesDetail
{
// The xyz of columns 0 to 3 of a matrix: three for directions, the fourth a point's translation.
struct Columns
{
    // Indexed by column, then row. The matrix's bottom row is dropped, so the transform is treated
    // as affine and there is no divide by w.
    float c[4][3];
};

// Reads a column-major array of 16 floats: c[3][0], the x translation, comes from m[12].
Columns ColumnsOf(const float* m)
{
    Columns columns;
    for (int j = 0; j < 4; ++j)
    {
        for (int r = 0; r < 3; ++r)
            columns.c[j][r] = m[4 * j + r];
    }
    return columns;
}

// The normals' matrix: M's 3x3, or the transpose of its inverse (zero when M is singular).
Columns NormalColumns(const Matrix4x4f& matrix, UInt32 flags)
{
    Columns columns = ColumnsOf(matrix.GetPtr());
    if ((flags & kTransformNormalsInverseTranspose) == 0)
        return columns;
    // The inverse transpose keeps normals perpendicular to surfaces under uneven scale: a scale of
    // (2, 1, 1) becomes (0.5, 1, 1) for normals. Results are not renormalised. Only columns 0 to 2
    // are replaced; the fourth still holds the translation, which TransformDirection does not
    // read.
    Matrix3x3f n = Matrix3x3f::FromMatrix4x4f(matrix);
    n.InvertTranspose();
    for (int j = 0; j < 3; ++j)
    {
        for (int r = 0; r < 3; ++r)
            columns.c[j][r] = n.Get(r, j);
    }
    return columns;
}

// The arithmetic of the vector kernels, one float at a time: every product rounded before it is
// added, points as ((c3 + c0 x) + c1 y) + c2 z, directions as (c0 x + c1 y) + c2 z.
inline void TransformPoint(const Columns& m, const UInt8* source, UInt8* destination)
{
    float p[3];
    // memcpy makes no demand on alignment, and all three inputs are read before the output is
    // written.
    std::memcpy(p, source, sizeof(p));
    float out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = ((m.c[3][r] + m.c[0][r] * p[0]) + m.c[1][r] * p[1]) + m.c[2][r] * p[2];
    std::memcpy(destination, out, sizeof(out));
}

inline void TransformDirection(const Columns& m, const UInt8* source, UInt8* destination)
{
    float v[3];
    std::memcpy(v, source, sizeof(v));
    float out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = (m.c[0][r] * v[0] + m.c[1][r] * v[1]) + m.c[2][r] * v[2];
    std::memcpy(destination, out, sizeof(out));
}

// All four bytes are equal, so the result does not depend on byte order or on the order of the
// colour components.
const UInt32 kOpaqueWhite = 0xFFFFFFFFU;
const float kOne = 1.0F;

// The offsets are measured from the position, not from the start of the source vertex, because
// positions already points at the first vertex's position.
struct LoopArguments
{
    UInt8* destination;
    Columns matrix;
    Columns normals;
    size_t vertexCount;
    const UInt8* positions;
    int normalOffset;
    int tangentOffset;
    size_t stride;
    const UInt8* extra;
    size_t extraStride;
    size_t extraCopyBytes; // whole words
    UInt32 flags;
};

// One loop per (fills requested, normals present, tangents present), chosen once per call.
template<bool Fills, bool Normals, bool Tangents>
void TransformLoop(const LoopArguments& a)
{
    // The output has no stride of its own: out advances by what each step writes. The steps below
    // must therefore add up to the vertex size that TransformVerticesStrided returns.
    UInt8* out = a.destination;
    const UInt8* extra = a.extra;
    for (size_t i = 0; i < a.vertexCount; ++i)
    {
        const UInt8* vertex = a.positions + i * a.stride;
        TransformPoint(a.matrix, vertex, out);
        out += 12;
        if (Normals)
        {
            TransformDirection(a.normals, vertex + a.normalOffset, out);
            out += 12;
        }
        else if (Fills && (a.flags & kTransformFillNormal) != 0)
        {
            // The default normal is (0, 0, 1), and multiplying it by the normals' matrix just
            // picks the third column, so no arithmetic is needed.
            std::memcpy(out, a.normals.c[2], 12);
            out += 12;
        }
        if (Fills && (a.flags & kTransformFillColor) != 0)
        {
            std::memcpy(out, &kOpaqueWhite, 4);
            out += 4;
        }
        if (Fills && (a.flags & kTransformFillTexCoord0) != 0)
        {
            std::memset(out, 0, 8);
            out += 8;
        }
        // With nothing to copy, extra may be null, so it is neither read nor advanced.
        if (a.extraCopyBytes != 0)
        {
            std::memcpy(out, extra, a.extraCopyBytes);
            out += a.extraCopyBytes;
            extra += a.extraStride;
        }
        if (Tangents)
        {
            TransformDirection(a.matrix, vertex + a.tangentOffset, out);
            // The fourth tangent component is a sign for the bitangent, not a direction, so it is
            // copied without being transformed.
            std::memcpy(out + 12, vertex + a.tangentOffset + 12, 4);
            out += 16;
        }
        else if (Fills && (a.flags & kTransformFillTangent) != 0)
        {
            // The default tangent is (1, 0, 0, 1): its direction transformed is the matrix's first
            // column, and w stays 1.
            std::memcpy(out, a.matrix.c[0], 12);
            std::memcpy(out + 12, &kOne, 4);
            out += 16;
        }
    }
}

typedef void (*TransformLoopFunc)(const LoopArguments&);
// The order must match the index computed in TransformVerticesStrided: 4 for fills, 2 for normals,
// 1 for tangents. Entry 5 is therefore fills and tangents without source normals.
const TransformLoopFunc kLoops[8] = {
    &TransformLoop<false, false, false>, &TransformLoop<false, false, true>, &TransformLoop<false, true, false>,
    &TransformLoop<false, true, true>,   &TransformLoop<true, false, false>, &TransformLoop<true, false, true>,
    &TransformLoop<true, true, false>,   &TransformLoop<true, true, true>,
};

// What a batch writes for a channel the source lacks, besides normals and tangents.
const ChannelInfo kColorFill = {0, 0, kChannelFormatColor, 4};
// Serves every missing texture coordinate, not just the first. The zero stream and offset are
// overwritten when the layout is built.
const ChannelInfo kTexCoordFill = {0, 0, kChannelFormatFloat, 2};

bool Has(UInt32 mask, int channel)
{
    return (mask & (1U << channel)) != 0;
}

// The vertex index is widened to size_t before it is multiplied by the stride. The channel must be
// valid, since its stream number indexes both arrays.
const UInt8* SourceVertex(const DynamicBatchSource& source, const ChannelInfo& channel, UInt32 vertex)
{
    return source.streams[channel.stream] + static_cast<size_t>(vertex) * source.strides[channel.stream] +
           channel.offset;
}

// The batch layout is what TransformVerticesStrided writes when the mesh keeps its normal and
// tangent in its positions' stream, the channels it copies lie one after another in one stream in
// whole words, and the batch fills at most colour and the first texture coordinate, before them.
bool TransformWithStridedPath(UInt8* destination, const VertexChannelsLayout& batch, UInt32 stride,
                              const Matrix4x4f& matrix, const DynamicBatchSource& source, UInt32 firstVertex,
                              UInt32 vertexCount, UInt32 flags)
{
    UInt32 batchMask = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        batchMask |= batch.channels[c].IsValid() ? 1U << c : 0;
    const ChannelInfo& position = source.channels.channels[kShaderChannelVertex];
    // -1 marks a direction the strided function should not read; it treats any negative offset as
    // absent.
    int offsets[2] = {-1, -1};
    UInt32 fills = 0;
    const int directions[2] = {kShaderChannelNormal, kShaderChannelTangent};
    for (int d = 0; d < 2; ++d)
    {
        if (!Has(batchMask, directions[d]))
            continue;
        const ChannelInfo& channel = source.channels.channels[directions[d]];
        // A normal or tangent stored before its position would give a negative offset, for example
        // 0 - 12 = -12, and be taken for absent. Such a source is refused here and goes to the
        // channel path.
        if (!channel.IsValid())
            fills |= d == 0 ? kTransformFillNormal : kTransformFillTangent;
        else if (channel.stream == position.stream && channel.offset >= position.offset)
            offsets[d] = channel.offset - position.offset;
        else
            return false;
    }

    const ChannelInfo* firstCopied = nullptr;
    UInt32 nextOffset = 0;
    size_t extraBytes = 0;
    // Follows one contiguous run of copied channels. A 4-byte colour at offset 24 sets nextOffset
    // to 28; two floats of texture coordinate must then start at 28, which moves nextOffset to 36
    // and makes extraBytes 12. A gap or a change of stream ends the attempt.
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
    {
        if (!Has(batchMask, c))
            continue;
        const ChannelInfo& channel = source.channels.channels[c];
        if (!channel.IsValid())
        {
            // Fills come first, and only colour and the first texture coordinate have one.
            if (firstCopied != nullptr)
                return false;
            if (c == kShaderChannelColor)
                fills |= kTransformFillColor;
            else if (c == kShaderChannelTexCoord0)
                fills |= kTransformFillTexCoord0;
            else
                return false;
            continue;
        }
        if (firstCopied == nullptr)
        {
            firstCopied = &channel;
            nextOffset = channel.offset;
        }
        else if (channel.stream != firstCopied->stream || channel.offset != nextOffset)
            return false;
        const UInt32 size = static_cast<UInt32>(GetVertexChannelFormatSize(channel.format)) * channel.dimension;
        nextOffset += size;
        extraBytes += size;
    }
    // Whole words only, and nothing written unless it is exactly the batch's vertex.
    const size_t vertexBytes = 12 + (Has(batchMask, kShaderChannelNormal) ? 12 : 0) +
                               ((fills & kTransformFillColor) != 0 ? 4 : 0) +
                               ((fills & kTransformFillTexCoord0) != 0 ? 8 : 0) + extraBytes +
                               (Has(batchMask, kShaderChannelTangent) ? 16 : 0);
    // With a position, a normal, a filled colour and 8 copied bytes the size is 12 + 12 + 4 + 8 =
    // 36, and the batch stride must be 36 too. With any other stride the tightly packed output
    // would drift from the batch's vertices.
    if (extraBytes % 4 != 0 || vertexBytes != stride)
        return false;

    const UInt8* extra = firstCopied != nullptr ? SourceVertex(source, *firstCopied, firstVertex) : nullptr;
    const size_t extraStride = firstCopied != nullptr ? source.strides[firstCopied->stream] : 0;
    // The caller's fill bits are dropped in favour of those derived from the layouts, while other
    // flags, such as the inverse transpose, pass through.
    TransformVerticesStrided(destination, matrix, vertexCount, SourceVertex(source, position, firstVertex), offsets[0],
                             offsets[1], source.strides[position.stream], extra, extraStride, extraBytes,
                             fills | (flags & ~static_cast<UInt32>(kTransformFillMask)));
    return true;
}
}

// Returns the size of one output vertex, even when vertexCount is 0 and nothing is written. The
// destination must hold vertexCount times that size. A negative normal or tangent offset means the
// source lacks that channel.
size_t TransformVerticesStrided(UInt8* destination, const Matrix4x4f& matrix, size_t vertexCount,
                                const UInt8* positions, int normalOffset, int tangentOffset, size_t stride,
                                const UInt8* extra, size_t extraStride, size_t extraBytes, UInt32 flags)
{
    using namespace TransformBatchVerticesDetail;
    const bool normals = normalOffset >= 0;
    const bool tangents = tangentOffset >= 0;
    // Fill flags of channels the source has mean nothing.
    if (normals)
        flags &= ~static_cast<UInt32>(kTransformFillNormal);
    if (tangents)
        flags &= ~static_cast<UInt32>(kTransformFillTangent);
    // Without a source the extra bytes are not written, so they must not count in the returned
    // size either.
    if (extra == nullptr)
        extraBytes = 0;
    // A trailing partial word is dropped: 10 extra bytes become 2 words, and 8 bytes are copied.
    const size_t extraWords = extraBytes / 4;

    const size_t vertexBytes = 12 + ((normals || (flags & kTransformFillNormal) != 0) ? 12 : 0) +
                               ((flags & kTransformFillColor) != 0 ? 4 : 0) +
                               ((flags & kTransformFillTexCoord0) != 0 ? 8 : 0) + 4 * extraWords +
                               ((tangents || (flags & kTransformFillTangent) != 0) ? 16 : 0);
    if (vertexCount == 0)
        return vertexBytes;

    // The kernels read a normal 12 bytes after its position; other layouts take the loops.
    if (extraBytes <= 23 && (extra == nullptr || extraStride == stride) && flags == 0 && (!tangents || normals) &&
        (!normals || normalOffset == 12))
    {
        // The groups cover positions alone, positions with normals, and both with tangents, which
        // is why tangents without normals were excluded above. Up to 23 extra bytes give 0 to 5
        // words, the index within the group. The kernels take a single stride, hence the demand
        // that extraStride equal it, and no flags, so fills and the inverse transpose go to the
        // loops.
        const int group = tangents ? kBatchTransformGroupC : normals ? kBatchTransformGroupB : kBatchTransformGroupA;
        BatchVertexTransformKernels[group + static_cast<int>(extraWords)](
            positions, positions + vertexCount * stride, extra, matrix.GetPtr(), destination, stride,
            tangents ? positions + tangentOffset : nullptr);
        return vertexBytes;
    }

    LoopArguments arguments;
    arguments.destination = destination;
    arguments.matrix = ColumnsOf(matrix.GetPtr());
    // Needed even when the source has no normals, because a filled normal is taken from this
    // matrix as well.
    arguments.normals = NormalColumns(matrix, flags);
    arguments.vertexCount = vertexCount;
    arguments.positions = positions;
    arguments.normalOffset = normalOffset;
    arguments.tangentOffset = tangentOffset;
    arguments.stride = stride;
    arguments.extra = extra;
    arguments.extraStride = extraStride;
    arguments.extraCopyBytes = 4 * extraWords;
    arguments.flags = flags;
    // With source normals, a colour fill and no tangents this is 4 + 2 + 0 = 6, the loop for
    // <true, true, false>.
    const int loop = ((flags & kTransformFillMask) != 0 ? 4 : 0) + (normals ? 2 : 0) + (tangents ? 1 : 0);
    kLoops[loop](arguments);
    return vertexBytes;
}

// Packs the requested channels into stream 0 in channel order and returns the stride in bytes. A
// return of 0 means the source cannot be batched; batch may then be partly filled and must not be
// used.
UInt32 BuildDynamicBatchLayout(UInt32 channelMask, const VertexChannelsLayout& source, VertexChannelsLayout& batch)
{
    using namespace TransformBatchVerticesDetail;
    batch = VertexChannelsLayout();
    const ChannelInfo& position = source.channels[kShaderChannelVertex];
    // Positions cannot be filled in, so they must be requested and hold at least three floats. A
    // fourth component is ignored.
    if (!Has(channelMask, kShaderChannelVertex) || position.format != kChannelFormatFloat || position.dimension < 3)
        return 0;
    UInt32 offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!Has(channelMask, c))
            continue;
        const ChannelInfo& from = source.channels[c];
        ChannelInfo to = from;
        switch (c)
        {
            case kShaderChannelVertex: to = ChannelInfo{0, 0, kChannelFormatFloat, 3}; break;
            case kShaderChannelNormal:
                // A missing normal is acceptable because the writer supplies one, but a present
                // normal in another format is refused, since the transform reads three raw floats.
                if (from.IsValid() && (from.format != kChannelFormatFloat || from.dimension < 3))
                    return 0;
                to = ChannelInfo{0, 0, kChannelFormatFloat, 3};
                break;
            case kShaderChannelTangent:
                // Exactly four components are required, because the writer also reads w, 12 bytes
                // into the tangent.
                if (from.IsValid() && (from.format != kChannelFormatFloat || from.dimension != 4))
                    return 0;
                to = ChannelInfo{0, 0, kChannelFormatFloat, 4};
                break;
            default:
                if (!from.IsValid())
                    to = c == kShaderChannelColor ? kColorFill : kTexCoordFill;
                break;
        }
        const UInt32 size = static_cast<UInt32>(GetVertexChannelFormatSize(to.format)) * to.dimension;
        // Offsets are stored in a UInt8, so the whole vertex is limited to 255 bytes. A channel
        // whose format and dimension give no size is refused too.
        if (size == 0 || offset + size > 255)
            return 0;
        to.stream = 0;
        to.offset = static_cast<UInt8>(offset);
        batch.channels[c] = to;
        offset += size;
    }
    return offset;
}

// firstVertex selects the source vertices only; output starts at destination itself. batch and
// stride are expected to come from BuildDynamicBatchLayout for the same source, since formats are
// not checked again here.
void WriteDynamicBatchVertices(UInt8* destination, const VertexChannelsLayout& batch, UInt32 stride,
                               const Matrix4x4f& matrix, const DynamicBatchSource& source, UInt32 firstVertex,
                               UInt32 vertexCount, UInt32 flags)
{
    using namespace TransformBatchVerticesDetail;
    if (vertexCount == 0)
        return;
    // A false result comes before anything is written, so the channel path below can start from
    // the beginning.
    if (TransformWithStridedPath(destination, batch, stride, matrix, source, firstVertex, vertexCount, flags))
        return;

    // Channel by channel, with the arithmetic of the strided path.
    const Columns m = ColumnsOf(matrix.GetPtr());
    const Columns n = NormalColumns(matrix, flags);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& to = batch.channels[c];
        if (!to.IsValid())
            continue;
        const ChannelInfo& from = source.channels.channels[c];
        const size_t size = static_cast<size_t>(GetVertexChannelFormatSize(to.format)) * to.dimension;
        UInt8* out = destination + to.offset;
        for (UInt32 v = 0; v < vertexCount; ++v, out += stride)
        {
            // Stays null for a channel the source lacks, and the cases below take that as the
            // signal to write the default value.
            const UInt8* in = from.IsValid() ? SourceVertex(source, from, firstVertex + v) : nullptr;
            switch (c)
            {
                // Has no default for a null source: it relies on the layout having been refused
                // when positions were unusable.
                case kShaderChannelVertex: TransformPoint(m, in, out); break;
                case kShaderChannelNormal:
                    if (in != nullptr)
                        TransformDirection(n, in, out);
                    else
                        std::memcpy(out, n.c[2], 12);
                    break;
                case kShaderChannelTangent:
                    if (in != nullptr)
                    {
                        TransformDirection(m, in, out);
                        std::memcpy(out + 12, in + 12, 4);
                    }
                    else
                    {
                        std::memcpy(out, m.c[0], 12);
                        std::memcpy(out + 12, &kOne, 4);
                    }
                    break;
                default:
                    // The layout kept the source's format and dimension for these channels, so
                    // size fits both sides. Missing colours become all 0xFF bytes, and missing
                    // texture coordinates become zeros.
                    if (in != nullptr)
                        std::memcpy(out, in, size);
                    else
                        std::memset(out, c == kShaderChannelColor ? 0xFF : 0, size);
                    break;
            }
        }
    }
}
