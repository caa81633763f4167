#version 440
// Passes on where each corner of the surface lies over the blurred backdrop:
// the corner's window position (from the combined matrix, so every transform
// of the surface's ancestors is included) relative to the backdrop's window
// rectangle.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 qt_TexCoord0;
layout(location = 1) out vec2 backdropCoord;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float radius;
    float yUp;
    vec4 fill;
    vec4 backdropRect;
    vec2 windowSize;
    // The hairline inside the edge: its width (0 for none), its colours
    // (premultiplied) at the start and end of its gradient, and 1 where the
    // gradient runs corner to corner instead of top to bottom.
    float edgeWidth;
    float edgeDiagonal;
    vec4 edgeStart;
    vec4 edgeEnd;
};

out gl_PerVertex { vec4 gl_Position; };

void main()
{
    qt_TexCoord0 = qt_MultiTexCoord0;
    vec4 clip = qt_Matrix * qt_Vertex;
    gl_Position = clip;
    vec2 ndc = clip.xy / clip.w;
    vec2 unit = vec2(ndc.x * 0.5 + 0.5, yUp > 0.5 ? 0.5 - ndc.y * 0.5 : 0.5 + ndc.y * 0.5);
    backdropCoord = (unit * windowSize - backdropRect.xy) / backdropRect.zw;
}
