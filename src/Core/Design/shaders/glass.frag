#version 440
// The glass surface: the blurred backdrop under it, a little more saturated,
// with the material's tint laid over, inside a rounded rectangle with an
// anti-aliased edge, and optionally a gradient hairline just inside that edge.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 1) in vec2 backdropCoord;
layout(location = 0) out vec4 fragColor;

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
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 p = (qt_TexCoord0 - 0.5) * size;
    vec2 q = abs(p) - (size * 0.5 - vec2(radius));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float coverage = clamp(0.5 - d, 0.0, 1.0);

    vec3 behind = texture(source, clamp(backdropCoord, 0.0, 1.0)).rgb;
    float luma = dot(behind, vec3(0.299, 0.587, 0.114));
    behind = clamp(mix(vec3(luma), behind, 1.25), 0.0, 1.0);
    // `fill` is straight (not premultiplied) colour and alpha.
    vec3 rgb = mix(behind, fill.rgb, fill.a);
    vec4 glass = vec4(rgb, 1.0) * coverage;

    // The hairline: the band between the edge and the same shape inset by
    // its width, over the glass.
    float ring = coverage - clamp(0.5 - (d + edgeWidth), 0.0, 1.0);
    vec2 at = qt_TexCoord0 * size;
    float t = edgeDiagonal > 0.5 ? dot(at, size) / max(dot(size, size), 1.0) : qt_TexCoord0.y;
    vec4 edge = mix(edgeStart, edgeEnd, clamp(t, 0.0, 1.0)) * (edgeWidth > 0.0 ? ring : 0.0);
    fragColor = (edge + glass * (1.0 - edge.a)) * qt_Opacity;
}
