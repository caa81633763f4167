#version 440
// One direction of a separable Gaussian blur: nine taps folded into five
// linear-filtered fetches. `delta` is the step in texture coordinates.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 delta;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 c = texture(source, qt_TexCoord0) * 0.2270270270;
    c += texture(source, qt_TexCoord0 + delta * 1.3846153846) * 0.3162162162;
    c += texture(source, qt_TexCoord0 - delta * 1.3846153846) * 0.3162162162;
    c += texture(source, qt_TexCoord0 + delta * 3.2307692308) * 0.0702702703;
    c += texture(source, qt_TexCoord0 - delta * 3.2307692308) * 0.0702702703;
    fragColor = c * qt_Opacity;
}
