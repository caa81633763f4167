/*
 * Hands out one shared recogniser: the installed one, else an unavailable fallback.
 */
#include "Core/Voice/SpeechRecognizer.h"

namespace {
SpeechRecognizer* g_recognizer = nullptr;
}

SpeechRecognizer& SpeechRecognizer::shared()
{
    static UnavailableSpeechRecognizer machine;
    return g_recognizer ? *g_recognizer : machine;
}

void SpeechRecognizer::setShared(SpeechRecognizer* recognizer)
{
    // Ownership stays with the caller: it must outlive its use here.
    g_recognizer = recognizer;
}
