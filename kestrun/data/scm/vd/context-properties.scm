;;; The context properties that interpretation reads and writes, with the
;;; type predicate that every write is checked against.

(define (any-value? x) #t)
(define (time-signature? x) (or (not x) (pair? x)))

(for-each
 (lambda (entry)
   (for-each (lambda (symbol) (set-object-property! symbol 'translation-type? (car entry)))
             (cdr entry)))
 (list
  (list any-value? 'output)
  (list list? 'finalizations 'timeSignatureSettings 'beamExceptions 'beatStructure
        'submeasureStructure 'melismaBusyProperties)
  (list vd:moment? 'measurePosition 'midiSkipOffset)
  (list number? 'measureLength 'beatBase 'meterScalingFactor 'tupletSpannerDuration)
  (list integer? 'currentBarNumber 'internalBarNumber 'alternativeNumber 'rehearsalMark
        'codaMarkCount 'segnoMarkCount 'middleCPosition 'middleCClefPosition 'middleCOffset
        'middleCCuePosition)
  (list time-signature? 'timeSignature)
  (list boolean? 'measureStartNow 'partialBusy 'timing 'skipBars 'ignoreBarChecks
        'deprecatedBarCheckSynchronize 'skipTypesetting 'forbidBreak 'forceBreak
        'beamHalfMeasure 'autoBeaming)
  (list string? 'whichBar 'associatedVoice)
  (list symbol? 'alternativeNumberingStyle 'midiChannelMapping 'associatedVoiceType)
  (list vd:stream-event? 'currentRehearsalMarkEvent 'currentPerformanceMarkEvent)
  (list procedure? 'repeatCountVisibility)))
