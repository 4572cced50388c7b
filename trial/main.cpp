#include "trial/TrialApp.h"

int main(int argc, char** argv) {
    return trial::trialMain(argc, argv);
}
