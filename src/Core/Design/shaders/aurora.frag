#version 440
// The aurora backdrop, one pass: base, spinning conic disc, two bands, three
// blobs and the optional spotlight, each evaluated analytically per pixel.
// Blurs are soft edges of the given radius. Phases come in as uniforms
// (computed in double precision on the CPU).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float spinDeg;
    float p1;
    float p2;
    float dA;
    float dB;
    float dC;
    float dark;
    float spotlight;
};

const vec3 ACID = vec3(163.0, 230.0, 53.0) / 255.0;
const vec3 CYAN = vec3(34.0, 211.0, 238.0) / 255.0;
const vec3 BLUE = vec3(59.0, 110.0, 255.0) / 255.0;
const vec3 VIOLET = vec3(139.0, 92.0, 246.0) / 255.0;
const vec3 MAGENTA = vec3(236.0, 72.0, 153.0) / 255.0;
const vec3 GOLD = vec3(245.0, 178.0, 60.0) / 255.0;
const vec3 CORAL = vec3(255.0, 130.0, 90.0) / 255.0;
const vec3 ROSE = vec3(244.0, 114.0, 182.0) / 255.0;
const vec3 LIME = vec3(185.0, 245.0, 42.0) / 255.0;
const vec3 MINT = vec3(45.0, 212.0, 191.0) / 255.0;
const vec3 APRICOT = vec3(255.0, 164.0, 110.0) / 255.0;
const vec3 PAPER = vec3(247.0, 244.0, 236.0) / 255.0;
const vec3 INK = vec3(10.0, 10.0, 11.0) / 255.0;
const vec4 CLEAR = vec4(0.0);

// Premultiplied colour of a stop.
vec4 pm(vec3 c, float a) { return vec4(c * a, a); }

// Evenly spaced stops, t in 0..1, n stops used.
vec4 ramp(vec4 s[10], int n, float t)
{
    float x = clamp(t, 0.0, 1.0) * float(n - 1);
    int i = int(floor(x));
    if (i >= n - 1)
        return s[n - 1];
    return mix(s[i], s[i + 1], x - float(i));
}

vec2 rotate(vec2 v, float deg)
{
    float r = radians(deg);
    float c = cos(r), s = sin(r);
    return vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

// Box centre on one axis: aligned when smaller than the backdrop, else centred.
float place(float e, float s, float align)
{
    if (e >= s)
        return s * 0.5;
    return align < 0.0 ? e * 0.5 : (align > 0.0 ? s - e * 0.5 : s * 0.5);
}

// Local (unrotated, untranslated, unscaled) coordinates of pixel p.
vec2 toLocal(vec2 p, vec2 centre, float deg, vec2 t, vec2 sc)
{
    vec2 q = (p - centre) / sc - t;
    return rotate(q, -deg);
}

// Capsule signed distance, w × h, centred at the origin.
float capsule(vec2 u, float w, float h)
{
    float r = h * 0.5;
    vec2 d = abs(u) - vec2(w * 0.5 - r, 0.0);
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
}

float softEdge(float dist, float blur) { return 1.0 - smoothstep(-blur, blur, dist); }

vec3 compose(vec3 below, vec4 layer, bool screen)
{
    if (screen)
        return below + layer.rgb * (1.0 - below); // screen blend of a premultiplied layer
    return below * (1.0 - layer.a) + layer.rgb;
}

void main()
{
    vec2 p = qt_TexCoord0 * size;
    float W = size.x, H = size.y;
    float vmax = max(W, H);
    bool isDark = dark > 0.5;
    vec4 s[10];

    vec3 col = isDark ? INK : PAPER;

    // Spinning disc: conic gradient, 10 stops every 40° clockwise from 3 o'clock.
    {
        float d = 1.7 * vmax;
        vec2 c = vec2(place(d, W, 0.0), place(d, H, -1.0)) + vec2(0.0, -1.05 * vmax);
        vec2 v = p - c;
        float ang = mod(degrees(atan(v.y, v.x)) - spinDeg, 360.0);
        if (isDark) {
            s[0] = CLEAR; s[1] = pm(ACID, 0.50); s[2] = CLEAR; s[3] = pm(CYAN, 0.46); s[4] = CLEAR;
            s[5] = pm(BLUE, 0.44); s[6] = CLEAR; s[7] = pm(VIOLET, 0.40); s[8] = pm(MAGENTA, 0.36); s[9] = CLEAR;
        } else {
            s[0] = CLEAR; s[1] = pm(GOLD, 0.42); s[2] = CLEAR; s[3] = pm(CORAL, 0.38); s[4] = CLEAR;
            s[5] = pm(ROSE, 0.30); s[6] = CLEAR; s[7] = pm(VIOLET, 0.22); s[8] = pm(LIME, 0.26); s[9] = CLEAR;
        }
        vec4 g = ramp(s, 10, ang / 360.0) * softEdge(length(v) - d * 0.5, 90.0);
        col = compose(col, g, isDark);
    }

    // Band one.
    {
        float w = 1.7 * vmax, h = 0.44 * vmax;
        vec2 c = vec2(place(w, W, 0.0), place(h, H, -1.0));
        vec2 t = vmax * vec2(0.14 * p1 - 0.07, 0.06 * p1 - 0.02) - vec2(0.0, 0.2 * vmax);
        vec2 u = toLocal(p, c, 4.0 * p1 - 9.0, t, vec2(1.0, 1.0 + 0.18 * p1));
        int n;
        if (isDark) {
            s[0] = CLEAR; s[1] = pm(ACID, 0.30); s[2] = pm(CYAN, 0.34); s[3] = pm(BLUE, 0.32);
            s[4] = pm(VIOLET, 0.30); s[5] = pm(MAGENTA, 0.26); s[6] = CLEAR; n = 7;
        } else {
            s[0] = CLEAR; s[1] = pm(GOLD, 0.36); s[2] = pm(CORAL, 0.34); s[3] = pm(ROSE, 0.28);
            s[4] = pm(VIOLET, 0.20); s[5] = CLEAR; n = 6;
        }
        vec4 g = ramp(s, n, u.x / w + 0.5) * softEdge(capsule(u, w, h), 80.0);
        col = compose(col, g, isDark);
    }

    // Band two.
    {
        float w = 1.75 * vmax, h = 0.38 * vmax;
        vec2 c = vec2(place(w, W, 0.0), place(h, H, -1.0));
        vec2 t = vmax * vec2(0.08 - 0.16 * p2, 0.03 - 0.05 * p2) - vec2(0.0, 0.26 * vmax);
        vec2 u = toLocal(p, c, 7.0 - 4.0 * p2, t, vec2(1.0, 1.1 - 0.18 * p2));
        if (isDark) {
            s[0] = CLEAR; s[1] = pm(MAGENTA, 0.22); s[2] = pm(VIOLET, 0.27); s[3] = pm(CYAN, 0.28);
            s[4] = pm(ACID, 0.20); s[5] = CLEAR;
        } else {
            s[0] = CLEAR; s[1] = pm(LIME, 0.20); s[2] = pm(MINT, 0.20); s[3] = pm(APRICOT, 0.24);
            s[4] = pm(GOLD, 0.18); s[5] = CLEAR;
        }
        vec4 g = ramp(s, 6, u.x / w + 0.5) * softEdge(capsule(u, w, h), 90.0);
        col = compose(col, g, isDark);
    }

    // Three blobs: radial gradient to 0.36 d (first, second, clear), softened by the blur.
    for (int i = 0; i < 3; ++i) {
        float d; vec2 t; float sc; vec2 align; vec4 a; vec4 b;
        if (i == 0) {
            d = (isDark ? 0.84 : 0.80) * vmax;
            t = vmax * (isDark ? vec2(-0.22 + 0.15 * dA, -0.40 + 0.08 * dA) : vec2(-0.20 + 0.15 * dA, -0.38 + 0.08 * dA));
            sc = 1.0 + 0.12 * dA; align = vec2(-1.0, -1.0);
            a = isDark ? pm(ACID, 0.44) : pm(GOLD, 0.44);
            b = isDark ? pm(CYAN, 0.18) : pm(CORAL, 0.18);
        } else if (i == 1) {
            d = (isDark ? 0.72 : 0.70) * vmax;
            t = vmax * (isDark ? vec2(0.24 - 0.13 * dB, 0.36 - 0.11 * dB) : vec2(0.24 - 0.13 * dB, 0.34 - 0.11 * dB));
            sc = 1.0 + 0.10 * dB; align = vec2(1.0, 1.0);
            a = isDark ? pm(BLUE, 0.42) : pm(CORAL, 0.30);
            b = isDark ? pm(VIOLET, 0.18) : pm(ROSE, 0.12);
        } else {
            d = (isDark ? 0.56 : 0.54) * vmax;
            t = vmax * vec2(-0.18 * dC, -0.10 * dC);
            sc = 1.0 + 0.14 * dC; align = vec2(0.0, 1.0);
            a = isDark ? pm(MAGENTA, 0.36) : pm(LIME, 0.26);
            b = isDark ? pm(VIOLET, 0.14) : pm(MINT, 0.10);
        }
        vec2 c = vec2(place(d, W, align.x), place(d, H, align.y));
        vec2 u = toLocal(p, c, 0.0, t, vec2(sc));
        float r = length(u) / (0.36 * d);
        vec4 g = r < 0.5 ? mix(a, b, r * 2.0) : mix(b, CLEAR, smoothstep(0.0, 1.0, clamp((r - 0.5) * 2.0, 0.0, 1.0)));
        col = compose(col, g, isDark);
    }

    // Spotlight over the top 72 %.
    if (spotlight > 0.5 && p.y <= 0.72 * H) {
        vec2 uv = vec2(p.x / W, p.y / (0.72 * H));
        float r = length(uv - vec2(0.5, -0.12)) / 0.72;
        vec4 a = isDark ? pm(ACID, 0.16) : pm(GOLD, 0.22);
        col = compose(col, mix(a, CLEAR, clamp(r, 0.0, 1.0)), false);
    }

    fragColor = vec4(col, 1.0) * qt_Opacity;
}
