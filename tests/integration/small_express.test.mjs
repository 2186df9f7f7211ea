// Kind a with express.
import { smallWebCase } from './lib/small_web_case.mjs';

smallWebCase('express', 0);
