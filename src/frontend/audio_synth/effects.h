// The game's sound effects and framework tones, each synthesised from scratch.
#pragma once

#include "frontend/audio_synth/sound.h"

namespace jollop::frontend::synth {

Sound CubePress();       // a bubbly pop
Sound CubePressError();  // a dull two-note "bonk"
Sound IceBreak();        // crystal shatter with a crunch
Sound Bomb();            // whoosh into a round boom
Sound ColorBomb();       // rising magic arpeggio over a soft boom
Sound Dynamite();        // fuse hiss, big boom, crackles
Sound Collectable();     // two bright rising dings
Sound ReachedGoal();     // a happy chime arpeggio
Sound BoosterAward();    // upward sparkle glide into a chord
Sound Ball();            // a rubbery boing
Sound Stone();           // rock crunch and thud
Sound Button();          // soft pop
Sound CoinsPopButton();  // coin jingle
Sound BuyPopButton();    // ka-ching
Sound UiIn();            // airy whoosh up
Sound ButtonClick();     // tight tick
Sound WheelDing();       // small bell

// The looping background music (stereo, seamless).
Sound MusicLoop();

}  // namespace jollop::frontend::synth
