// The fake Service Control Manager's database. (Being written.)
#pragma once
