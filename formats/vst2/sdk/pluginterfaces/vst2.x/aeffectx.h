// Routes JUCE's VST2 client to Debian's free fst declarations of the VST2 ABI.
#include <pluginterfaces/fst/aeffectx.h>
